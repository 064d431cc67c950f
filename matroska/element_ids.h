/*
 * Holds the element IDs with their marker bits, so each ID's length in bytes follows from its
 * leading byte under idLength's rule. These constants are what the EbmlBuffer put methods and
 * ElementHead take as their id argument.
 */
#pragma once

// The IDs of the EBML and Matroska elements this writer uses, marker bits
// included, grouped by the element they belong to.

#include "matroska/ebml.h"

namespace tarnwick::matroska {

// Anywhere.
inline constexpr EbmlId kVoid = 0xEC;

// The EBML header that opens the file.
inline constexpr EbmlId kEbmlHeader = 0x1A45DFA3;
// These header IDs are two bytes each, because their leading byte 0x42 has the form 01xxxxxx.
inline constexpr EbmlId kEbmlVersion = 0x4286;
inline constexpr EbmlId kEbmlReadVersion = 0x42F7;
inline constexpr EbmlId kEbmlMaxIdLength = 0x42F2;
inline constexpr EbmlId kEbmlMaxSizeLength = 0x42F3;
inline constexpr EbmlId kDocType = 0x4282;
inline constexpr EbmlId kDocTypeVersion = 0x4287;
inline constexpr EbmlId kDocTypeReadVersion = 0x4285;

// The segment and its top-level children.
inline constexpr EbmlId kSegment = 0x18538067;
// Each top-level ID here is four bytes, because its leading byte (0x10 to 0x1F) has the form
// 0001xxxx.
inline constexpr EbmlId kSeekHead = 0x114D9B74;
inline constexpr EbmlId kInfo = 0x1549A966;
inline constexpr EbmlId kTracks = 0x1654AE6B;
inline constexpr EbmlId kCluster = 0x1F43B675;
inline constexpr EbmlId kCues = 0x1C53BB6B;
inline constexpr EbmlId kChapters = 0x1043A770;

// SeekHead.
inline constexpr EbmlId kSeek = 0x4DBB;
// These IDs are two bytes each: 0x53 has the form 01xxxxxx.
inline constexpr EbmlId kSeekId = 0x53AB;
inline constexpr EbmlId kSeekPosition = 0x53AC;

// Info.
inline constexpr EbmlId kTimestampScale = 0x2AD7B1;
inline constexpr EbmlId kDuration = 0x4489;
inline constexpr EbmlId kTitle = 0x7BA9;
inline constexpr EbmlId kMuxingApp = 0x4D80;
inline constexpr EbmlId kWritingApp = 0x5741;

// Tracks.
inline constexpr EbmlId kTrackEntry = 0xAE;
// IDs from 0x80 to 0xFF, such as 0xD7, take a single byte.
inline constexpr EbmlId kTrackNumber = 0xD7;
inline constexpr EbmlId kTrackUid = 0x73C5;
inline constexpr EbmlId kTrackType = 0x83;
inline constexpr EbmlId kFlagDefault = 0x88;
inline constexpr EbmlId kFlagLacing = 0x9C;
// This ID, like kLanguage and kLanguageIetf, is three bytes because its leading byte (0x23 or
// 0x22) has the form 001xxxxx.
inline constexpr EbmlId kDefaultDuration = 0x23E383;
inline constexpr EbmlId kName = 0x536E;
inline constexpr EbmlId kLanguage = 0x22B59C;
inline constexpr EbmlId kLanguageIetf = 0x22B59D;
inline constexpr EbmlId kCodecId = 0x86;
inline constexpr EbmlId kCodecPrivate = 0x63A2;
inline constexpr EbmlId kVideo = 0xE0;
inline constexpr EbmlId kPixelWidth = 0xB0;
inline constexpr EbmlId kPixelHeight = 0xBA;
inline constexpr EbmlId kDisplayWidth = 0x54B0;
inline constexpr EbmlId kDisplayHeight = 0x54BA;
inline constexpr EbmlId kAudio = 0xE1;
inline constexpr EbmlId kSamplingFrequency = 0xB5;
inline constexpr EbmlId kChannels = 0x9F;
inline constexpr EbmlId kBitDepth = 0x6264;

// Cluster.
inline constexpr EbmlId kClusterTimestamp = 0xE7;
// Every block-level ID here is one byte, since each is 0x80 or above.
inline constexpr EbmlId kSimpleBlock = 0xA3;
inline constexpr EbmlId kBlockGroup = 0xA0;
inline constexpr EbmlId kBlock = 0xA1;
inline constexpr EbmlId kBlockDuration = 0x9B;
inline constexpr EbmlId kReferenceBlock = 0xFB;

// Cues.
inline constexpr EbmlId kCuePoint = 0xBB;
// All the Cues IDs are one byte, so each CueTrackPositions child costs one ID byte.
inline constexpr EbmlId kCueTime = 0xB3;
inline constexpr EbmlId kCueTrackPositions = 0xB7;
inline constexpr EbmlId kCueTrack = 0xF7;
inline constexpr EbmlId kCueClusterPosition = 0xF1;
inline constexpr EbmlId kCueRelativePosition = 0xF0;

// Chapters.
inline constexpr EbmlId kEditionEntry = 0x45B9;
// The chapter IDs mix one-byte IDs (0xB6, 0x91, 0x80, 0x85) and two-byte IDs (0x45.., 0x73..,
// 0x43..).
inline constexpr EbmlId kEditionUid = 0x45BC;
inline constexpr EbmlId kChapterAtom = 0xB6;
inline constexpr EbmlId kChapterUid = 0x73C4;
inline constexpr EbmlId kChapterTimeStart = 0x91;
inline constexpr EbmlId kChapterDisplay = 0x80;
inline constexpr EbmlId kChapString = 0x85;
inline constexpr EbmlId kChapLanguage = 0x437C;
inline constexpr EbmlId kChapLanguageIetf = 0x437D;

}  // namespace tarnwick::matroska
