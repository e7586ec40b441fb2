// The NT device tree: device nodes with their instance identifiers, each with an ordered
// list of children. Node numbers are never reused, so a node of a device that went away
// stays unknown even when the device comes back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace machine {

class DeviceTree {
public:
    using Node = std::uint32_t;

    DeviceTree();

    Node RootNode() const { return m_root; }
    // Adds a node as the last child of `parent`.
    Node Add(Node parent, std::string instanceId);
    // Removes a node with everything below it.
    void Remove(Node node);
    bool Exists(Node node) const { return m_nodes.count(node) > 0; }

    std::optional<Node> FirstChild(Node node) const;
    std::optional<Node> NextSibling(Node node) const;
    std::optional<Node> Parent(Node node) const;
    // Empty when the node does not exist.
    std::string InstanceId(Node node) const;
    std::optional<Node> Find(const std::string& instanceId) const;

private:
    struct Entry {
        std::string instanceId;
        Node parent;
        std::vector<Node> children;
    };

    std::map<Node, Entry> m_nodes;
    Node m_next = 1; // before m_root, which takes the first number
    Node m_root;
};

} // namespace machine
