// The bounds every reader of outside bytes keeps: how deep input may nest, how
// long a line may be, how far a compressed stream may inflate, how large a
// file or picture may be. One table, so that two readers of the same format
// (the RTF reader and its plain-text extractor, say) cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>

// Nesting.
// RTF groups deeper than this share their parent's state; destinations that
// open there are skipped whole. Real documents nest a few dozen levels.
inline constexpr std::size_t kQVMaxRtfDepth = 1024;
// Brackets and parentheses in a component text.
inline constexpr int kQVMaxCompTextDepth = 32;

// Lines and headers from the network.
inline constexpr std::size_t kQVMaxReplyLine = 8192; // one reply or header line
inline constexpr std::size_t kQVMaxHTTPHeaderBytes = 64 * 1024;
inline constexpr std::size_t kQVMaxHTTPHeaderLines = 200;
inline constexpr std::size_t kQVMaxFTPReplyLines = 500; // one multi-line reply
inline constexpr std::size_t kQVMaxFTPReplyBytes = 64 * 1024;

// Compressed streams: what one stream may inflate to, unless its caller knows
// a smaller bound (a guard against small files that inflate to gigabytes).
inline constexpr std::int64_t kQVMaxInflatedSize = std::int64_t{1} << 30;
inline constexpr std::int64_t kQVMaxSkinEntrySize = 64 << 20;    // one entry of a skin file
inline constexpr std::int64_t kQVMaxPackageRecordSize = 1 << 20; // an install object or tagged text
inline constexpr std::int64_t kQVMaxPackageDocumentSize = 64 << 20; // pictures, licence, skin

// Download catalogues: one item record (strings and picture) and the number
// of items one catalogue file may hold.
inline constexpr std::int64_t kQVMaxCatalogueItemSize = 16 << 20;
inline constexpr int kQVMaxCatalogueItems = 100000;
// A whole catalogue file, read at once to check its signature.
inline constexpr std::size_t kQVMaxCatalogueFileSize = std::size_t{256} << 20;

// Files read whole into memory.
inline constexpr std::size_t kQVMaxDataFileSize = std::size_t{1} << 30; // data files, rem.dat
// What a strong data file's header may ask of its reader: the password hash's
// memory and passes (four times the memory and three times the passes the
// writer uses today, room for faster machines; beyond that one file could make
// the program allocate a gigabyte or wait for seconds), and the plain bytes of
// one enciphered chunk (the writer uses 64 KiB).
inline constexpr std::uint32_t kQVMaxPasswordHashMemoryKiB = 1024 * 1024; // 1 GiB
inline constexpr std::uint32_t kQVMaxPasswordHashPasses = 10;
inline constexpr std::size_t kQVMaxCipherChunkSize = std::size_t{1} << 20;
// The texts for finding kept beside a data file: about half its size, a
// larger one is not kept.
inline constexpr std::size_t kQVMaxFindTextsFileSize = kQVMaxDataFileSize;
// A folder notebook's header (one line) and field file (one name a line): a
// larger header reads as missing, a larger or longer field file as no fields.
inline constexpr std::size_t kQVMaxFolderHeaderSize = 64 * 1024;
inline constexpr std::size_t kQVMaxFieldFileSize = 16 * 1024;
inline constexpr std::size_t kQVMaxFieldCount = 256;
// The user's own spelling words ("Add to Dictionary"), one a line: far more
// than a person adds in a lifetime.
inline constexpr std::size_t kQVMaxWordListSize = std::size_t{4} << 20;
// A profile (INI) file that an installation edits: far beyond any real one.
// A larger file is refused, never read in part and written back shorter.
inline constexpr std::size_t kQVMaxProfileFileSize = std::size_t{16} << 20;
// Files embedded into an entry as package objects: the object's size field
// has 32 bits, and a larger entry would not be kept whole anyway.
inline constexpr std::int64_t kQVMaxEmbeddedFileSize = 64 << 20;

// Pictures.
inline constexpr std::int64_t kQVMaxPicturePixels = 16 * 1024 * 1024; // 64 MB of pixels
inline constexpr int kQVMaxPictureSide = 32767;
// The sum of the widths of one bitmap strip, whose images are each at most
// kQVMaxPictureSide wide: room for 512 of the widest images, while every edge
// in the strip, plus a control's offset, stays far inside an int.
inline constexpr std::int64_t kQVMaxStripListWidth = std::int64_t{1} << 24;

// Photos of the photo album, decoded for the viewer or for a thumbnail. The
// file is read whole first.
inline constexpr std::size_t kQVMaxPhotoFileSize = std::size_t{256} << 20;
// The pixels a photo may declare, however small it is decoded: a 16384 x
// 16384 panorama still passes, a header that claims 60000 x 60000 does not.
inline constexpr std::int64_t kQVMaxPhotoPixels = std::int64_t{1} << 28;
// The memory decoding one photo may take: the pixels it makes (twice when
// they are turned upright) and what the decoder keeps (a progressive JPEG
// keeps every coefficient, 2 bytes a sample, whatever size it is decoded at).
inline constexpr std::int64_t kQVMaxPhotoDecodeBytes = std::int64_t{512} << 20;
