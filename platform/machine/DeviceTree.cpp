/*
 * Keeps the nodes in a map by number, linked both ways: an entry names its parent, and the parent
 * lists its children in the order they were added. Add and Remove change both sides, and the
 * lookups return an empty result for an unknown number.
 */
#include "platform/machine/DeviceTree.h"

#include "platform/machine/Registry.h"

#include <algorithm>

namespace machine {

DeviceTree::DeviceTree() : m_root(m_next++) {
    // The root is its own parent, so Parent and NextSibling have to test for it before they follow
    // that link.
    m_nodes[m_root] = Entry{"HTREE\\ROOT\\0", m_root, {}};
}

DeviceTree::Node DeviceTree::Add(Node parent, std::string instanceId) {
    Node node = m_next++;
    m_nodes[node] = Entry{std::move(instanceId), parent, {}};
    auto it = m_nodes.find(parent);
    if (it != m_nodes.end()) {
        it->second.children.push_back(node);
    }
    return node;
}

void DeviceTree::Remove(Node node) {
    auto it = m_nodes.find(node);
    if (it == m_nodes.end() || node == m_root) {
        return;
    }
    // Works on a copy, because each recursive call erases the child from this node's own list.
    std::vector<Node> children = it->second.children;
    for (Node child : children) {
        Remove(child);
    }
    auto parent = m_nodes.find(it->second.parent);
    if (parent != m_nodes.end()) {
        auto& siblings = parent->second.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
    m_nodes.erase(node);
}

std::optional<DeviceTree::Node> DeviceTree::FirstChild(Node node) const {
    auto it = m_nodes.find(node);
    if (it == m_nodes.end() || it->second.children.empty()) {
        return std::nullopt;
    }
    return it->second.children.front();
}

std::optional<DeviceTree::Node> DeviceTree::NextSibling(Node node) const {
    auto it = m_nodes.find(node);
    if (it == m_nodes.end() || node == m_root) {
        return std::nullopt;
    }
    const auto& siblings = m_nodes.at(it->second.parent).children;
    auto self = std::find(siblings.begin(), siblings.end(), node);
    if (self == siblings.end() || self + 1 == siblings.end()) {
        return std::nullopt;
    }
    return *(self + 1);
}

std::optional<DeviceTree::Node> DeviceTree::Parent(Node node) const {
    auto it = m_nodes.find(node);
    if (it == m_nodes.end() || node == m_root) {
        return std::nullopt;
    }
    return it->second.parent;
}

std::string DeviceTree::InstanceId(Node node) const {
    auto it = m_nodes.find(node);
    return it == m_nodes.end() ? std::string() : it->second.instanceId;
}

std::optional<DeviceTree::Node> DeviceTree::Find(const std::string& instanceId) const {
    // The map runs in node-number order, so if two nodes share an identifier, the one added first
    // is found.
    for (const auto& [node, entry] : m_nodes) {
        if (EqualsNoCase(entry.instanceId, instanceId)) {
            return node;
        }
    }
    return std::nullopt;
}

} // namespace machine
