/*
 * Builds a drive's root and volume names by copying a fixed template and overwriting its letter,
 * and opens paths with one common set of access flags. The caller owns the returned handle and
 * must close it.
 */
#include "disk/DrivePaths.h"

#include <cstring>

namespace {

constexpr char kRootTemplate[] = "a:\\";
constexpr char kVolumeTemplate[] = "\\\\.\\a:";
constexpr int kRootLetterAt = 0;
constexpr int kVolumeLetterAt = 4;

} // namespace

void MakeDriveRoot(char letter, char (&root)[kDriveRootSize]) {
    // The size includes the terminating zero, so the copy is a complete string; the letter e gives
    // "e:\".
    std::memcpy(root, kRootTemplate, sizeof root);
    root[kRootLetterAt] = letter;
}

void MakeVolumePath(char letter, char (&path)[kVolumePathSize]) {
    std::memcpy(path, kVolumeTemplate, sizeof path);
    path[kVolumeLetterAt] = letter;
}

HANDLE OpenForReadWrite(LPCSTR path) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenVolume(char letter) {
    char path[kVolumePathSize];
    MakeVolumePath(letter, path);
    return OpenForReadWrite(path);
}
