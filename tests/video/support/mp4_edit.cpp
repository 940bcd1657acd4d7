/*
 * Locates MP4 boxes by a slash-separated path of types and reads or writes big-endian 32-bit
 * fields in the bytes. find takes the path one step at a time. For each step it skips the parent's
 * fixed fields (children_skip), then has find_child scan the sibling headers inside the current
 * range, and narrows that range to the found box's children. A missing or malformed step records a
 * gtest failure and yields the zero box.
 */
#include "support/mp4_edit.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mp4edit {

namespace {

// Bytes between a box's payload start and its first child, for the boxes that hold children
// behind fixed fields.
size_t children_skip(const std::string& type) {
    if (type == "stsd") {
        return 8;  // version, flags, entry count
    }
    if (type == "avc1") {
        return 78;  // visual sample entry
    }
    if (type == "mp4a") {
        return 28;  // audio sample entry
    }
    return 0;
}

// Walks sibling headers from start to end. Each header is a 32-bit size and four type characters;
// size 1 means a 64-bit size follows, and size 0 means the box runs to end. A truncated or
// malformed header stops the scan with false instead of stepping past it.
bool find_child(const Bytes& file, size_t start, size_t end, const std::string& type, int nth,
                Box* found) {
    size_t p = start;
    while (p + 8 <= end) {
        size_t size = be32(file, p);
        size_t header = 8;
        if (size == 1) {
            if (p + 16 > end) {
                return false;
            }
            size = static_cast<size_t>(static_cast<uint64_t>(be32(file, p + 8)) << 32 |
                                       be32(file, p + 12));
            header = 16;
        } else if (size == 0) {
            size = end - p;
        }
        // A size below its header would keep p from advancing, and one beyond end would reach
        // outside the parent, so both end the search.
        if (size < header || size > end - p) {
            return false;
        }
        // nth is decremented only when the type matches, thanks to short-circuiting, so "trak#1"
        // skips the first trak and returns the second.
        if (std::string(file.begin() + p + 4, file.begin() + p + 8) == type && nth-- == 0) {
            *found = {p, size, p + header};
            return true;
        }
        p += size;
    }
    return false;
}

}  // namespace

Box find(const Bytes& file, const std::string& path) {
    size_t start = 0;
    size_t end = file.size();
    Box box{0, 0, 0};
    std::istringstream parts(path);
    std::string part;
    std::string parent;
    while (std::getline(parts, part, '/')) {
        int nth = 0;
        const size_t hash = part.find('#');
        if (hash != std::string::npos) {
            nth = std::stoi(part.substr(hash + 1));
            part.resize(hash);
        }
        // The first step has no parent and skips 0. After "stsd" the search starts 8 bytes into
        // its payload; after "avc1", 78 bytes in.
        start += children_skip(parent);
        if (!find_child(file, start, end, part, nth, &box)) {
            ADD_FAILURE() << "no box " << path;
            return {0, 0, 0};
        }
        // The next step searches only inside the box just found: from its payload to its end.
        start = box.payload;
        end = box.offset + box.size;
        parent = part;
    }
    return box;
}

Bytes extract(const Bytes& file, const Box& box) {
    // The zero box that find returns on failure yields empty bytes here.
    return Bytes(file.begin() + box.offset, file.begin() + box.offset + box.size);
}

uint32_t be32(const Bytes& file, size_t offset) {
    // The first byte is widened to uint32 before the shift by 24; at() throws past the end. Bytes
    // 00 00 01 0A give 266.
    return static_cast<uint32_t>(file.at(offset)) << 24 | file.at(offset + 1) << 16 |
           file.at(offset + 2) << 8 | file.at(offset + 3);
}

void set_be32(Bytes& file, size_t offset, uint32_t value) {
    // High byte first, the inverse of be32.
    file.at(offset) = static_cast<uint8_t>(value >> 24);
    file.at(offset + 1) = static_cast<uint8_t>(value >> 16);
    file.at(offset + 2) = static_cast<uint8_t>(value >> 8);
    file.at(offset + 3) = static_cast<uint8_t>(value);
}

}  // namespace mp4edit
