#include "tools/asset_gen/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace assetgen {

namespace {

// Owns libvorbis's encoder state for one stream; everything is cleared in reverse order.
struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  bool dspReady = false, streamReady = false;
  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (streamReady) ogg_stream_clear(&stream);
    if (dspReady) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

void append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> encodeOgg(const Sound& s, float quality) {
  if (s.channels < 1 || s.channels > 2 || s.rate <= 0)
    throw std::runtime_error("Ogg: unsupported sound layout");
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, s.channels, s.rate, quality) != 0)
    throw std::runtime_error("Ogg: the encoder refuses this rate and channel count");
  vorbis_comment_add_tag(&e.comment, "ENCODER", "quorble-vantry asset_gen");
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  e.dspReady = true;
  // A fixed serial number: the same sound always gives the same file.
  ogg_stream_init(&e.stream, 0x51564e54);
  e.streamReady = true;

  std::vector<uint8_t> out;
  ogg_packet id, comments, books;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &id, &comments, &books);
  ogg_page page;
  // The identification header has the first page to itself; the other two end a page of their
  // own, so that the audio starts on a fresh one.
  ogg_stream_packetin(&e.stream, &id);
  while (ogg_stream_flush(&e.stream, &page) != 0) append(out, page);
  ogg_stream_packetin(&e.stream, &comments);
  ogg_stream_packetin(&e.stream, &books);
  while (ogg_stream_flush(&e.stream, &page) != 0) append(out, page);

  const size_t frames = s.frames();
  constexpr size_t kChunk = 4096;
  for (size_t at = 0;; at += kChunk) {
    const size_t n = at < frames ? std::min(kChunk, frames - at) : 0;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < s.channels; ++c)
          buffer[c][i] = std::clamp(s.samples[(at + i) * size_t(s.channels) + size_t(c)], -1.0f, 1.0f);
    }
    // No frames written says the stream is at its end.
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
      vorbis_analysis(&e.block, nullptr);
      vorbis_bitrate_addblock(&e.block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
        ogg_stream_packetin(&e.stream, &packet);
        while (ogg_stream_pageout(&e.stream, &page) != 0) append(out, page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&e.stream, &page) != 0) append(out, page);
  return out;
}

}  // namespace assetgen
