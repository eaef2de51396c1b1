/*
 * Tests the content sniffing helpers. sniff_signature matches known magic bytes at the start of a
 * buffer and gives a type with its file extension. is_mpeg_audio_frame checks the frame sync bits
 * on their own. type_by_extension looks up the last path segment's extension, in any case, in a
 * table the caller passes.
 */
#include "common/content_type.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kavun {
namespace {

TEST(ContentType, SignaturesInTheFirstBytes) {
  struct Case {
    std::string head;
    std::optional<std::string> type;
    std::string extension;
  };
  const std::vector<Case> cases = {
      {std::string("\x89PNG\r\n\x1A\n", 8), "image/png", "png"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg", "jpg"},
      {"GIF89a..", "image/gif", "gif"},
      {"GIF87a..", "image/gif", "gif"},
      {"GIF8xa..", std::nullopt, ""},
      {"RIFF\x01\x02\x03\x04WEBPVP8 ", "image/webp", "webp"},
      {"RIFF\x01\x02\x03\x04WAVEfmt ", "audio/wav", "wav"},
      {"XXXX\x01\x02\x03\x04WAVEfmt ", std::nullopt, ""},  // WAVE needs its RIFF header
      {"ID3\x04", "audio/mpeg", "mp3"},
      {"fLaC", "audio/flac", "flac"},
      {"OggS", "audio/ogg", "ogg"},
      {std::string("\0\0\0\x20"
                   "ftypM4A ",
                   12),
       "audio/mp4", "m4a"},
      {std::string("\0\0\0\x20"
                   "ftypM4B ",
                   12),
       "audio/mp4", "m4a"},
      {std::string("\0\0\0\x20"
                   "ftypisom",
                   12),
       "video/mp4", "mp4"},
      {"\x1A\x45\xDF\xA3", "video/webm", "webm"},
      {"%PDF-1.7", "application/pdf", "pdf"},
      {"wOFF", "font/woff", "woff"},
      {"wOF2", "font/woff2", "woff2"},
      {"\xFF\xFB\x90\x00", std::nullopt, ""},  // a bare MPEG frame is not a signature
      {"<html>", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"ftyp", std::nullopt, ""},  // too short for the box at offset 4
  };
  for (const auto& c : cases) {
    const auto sniffed = sniff_signature(c.head);
    // ASSERT rather than EXPECT because the next lines dereference c.type; a mismatch ends the
    // whole test, so later cases go unchecked.
    ASSERT_EQ(sniffed.has_value(), c.type.has_value()) << c.head;
    if (sniffed) {
      EXPECT_EQ(sniffed->type, *c.type) << c.head;
      EXPECT_EQ(sniffed->extension, c.extension) << c.head;
    }
  }
}

TEST(ContentType, MpegAudioFrameSyncBits) {
  // A 0xFF byte followed by one with its top three bits set (0xFB, 0xE0) is a frame; 0xD8 has only
  // two of them set, and one byte or none is too short.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"\xFF\xFB", true},  {"\xFF\xE0", true}, {"\xFF\xD8", false},
      {"\xFE\xFB", false}, {"\xFF", false},    {"", false},
  };
  for (const auto& [head, frame] : cases) EXPECT_EQ(is_mpeg_audio_frame(head), frame) << head;
}

TEST(ContentType, ExtensionsInAnyCaseFromTheLastSegment) {
  // Only the table passed in is searched, so song.ogg finds nothing. The extension follows the
  // last dot of the last segment, so "/dir.mp3/file" and a trailing dot give nothing, while
  // "/a/.txt" counts as txt.
  constexpr std::array<ExtensionType, 2> kTable = {{{"mp3", "audio/mpeg"}, {"txt", "text/plain"}}};
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/a/song.mp3", "audio/mpeg"}, {"/a/SONG.Mp3", "audio/mpeg"},
      {"notes.txt", "text/plain"},   {"/a/.txt", "text/plain"},
      {"/a/song.ogg", std::nullopt}, {"/dir.mp3/file", std::nullopt},
      {"/a/song.", std::nullopt},    {"/a/noextension", std::nullopt},
  };
  for (const auto& [path, type] : cases) {
    const auto found = type_by_extension(path, kTable);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, type) << path;
  }
  // Only the part after the last dot is kept and lowered, so TAR.GZ gives gz.
  EXPECT_EQ(lower_extension("/x/Archive.TAR.GZ"), "gz");
}

}  // namespace
}  // namespace kavun
