#pragma once

// Whether a compressed packet begins a key picture, the point from which a stream decodes
// again after a lost packet.
namespace KeyPicture {

// What a receiver knows of a packet it hands over.
enum Hint { Unknown = -1, Delta = 0, Key = 1 };

// From the packet's NAL units (Annex B, codec type 1 HEVC, anything else H.264): the type
// of its first picture NAL unit decides (H.264 IDR; HEVC IRAP). A packet with parameter
// sets but no picture, or with no start code at all, counts as key: nothing in it can
// refer to a lost picture, and the decoder may need it for the next one.
bool fromNalUnits(const char *data, int length, int codecType);

} // namespace KeyPicture
