#include "platform/sdl/AudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>

#include "platform/sdl/Aside.h"
#include "platform/sdl/LargeDecodeLock.h"
#include "platform/sdl/OggVorbis.h"

namespace platform {

AudioDevice::AudioDevice(LogFn log) : log_(std::move(log)) {}

AudioDevice::~AudioDevice() {
  if (device_) SDL_CloseAudioDevice(device_);
  decoding_.clear();  // waits for any helper still decoding, before SDL's audio goes
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_(std::string("Sound: no audio driver (") + SDL_GetError() + "); playing silent");
    return false;
  }
  SDL_AudioSpec want{};
  // The rate the game's sounds are made at, so that music plays as it is decoded, with no
  // converted copy; the mix itself is in floats.
  want.freq = kSoundRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // About 11 ms a buffer: closing the device waits out two of them.
  want.samples = 512;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  // Rate and channel count follow the device; clips are converted to them once when loaded.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!device_) {
    log_(std::string("Sound: no audio device (") + SDL_GetError() + "); playing silent");
    return false;
  }
  setPaused(false);
  return true;
}

void AudioDevice::setPaused(bool paused) {
  if (!device_ || paused == paused_) return;
  paused_ = paused;
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

size_t AudioDevice::voiceCount() {
  if (!device_) return 0;
  SDL_LockAudioDevice(device_);
  // A stopped voice fading out is no longer counted.
  size_t n = static_cast<size_t>(
      std::count_if(voices_.begin(), voices_.end(), [](const MixVoice& v) { return v.fadeStep >= 0.0f; }));
  SDL_UnlockAudioDevice(device_);
  return n;
}

namespace {

// A sound file's samples as they come from it, a piece at a time.
struct PcmSource {
  SDL_AudioFormat format = AUDIO_S16SYS;
  int channels = 0, rate = 0;
  size_t frames = 0;                           // as the file says; 0 when unknown
  std::function<size_t(Uint8*, size_t)> read;  // up to that many frames; 0 at the end
  size_t frameBytes() const {
    return SDL_AUDIO_BITSIZE(format) / 8 * static_cast<size_t>(std::max(channels, 0));
  }
};

}  // namespace

std::shared_ptr<PcmClip> loadPcm(const std::string& file, int channels, int rate, std::string& error,
                                 const std::atomic<bool>* keepGoing) {
  PcmSource src;
  OggReader ogg;
  std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> wav(nullptr, &SDL_FreeWAV);
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0) {
    if (!ogg.open(file, error)) return nullptr;
    src.channels = ogg.channels();
    src.rate = ogg.rate();
    src.frames = ogg.frames();
    src.read = [&](Uint8* out, size_t frames) { return ogg.read(reinterpret_cast<int16_t*>(out), frames); };
  } else {
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.c_str(), &spec, &buf, &len)) {
      error = "cannot read " + file + ": " + SDL_GetError();
      return nullptr;
    }
    wav.reset(buf);
    src.format = spec.format;
    src.channels = spec.channels;
    src.rate = spec.freq;
    if (src.frameBytes() > 0)
      src.frames = len / src.frameBytes();  // a trailing part of a frame holds no sample
    src.read = [&, at = size_t{0}](Uint8* out, size_t frames) mutable {
      size_t n = std::min(frames, src.frames - at);
      std::memcpy(out, wav.get() + at * src.frameBytes(), n * src.frameBytes());
      at += n;
      return n;
    };
  }
  auto out = std::make_shared<PcmClip>();
  out->channels = channels;
  out->rate = rate;
  if (src.frameBytes() == 0 || src.rate <= 0 || channels <= 0 || rate <= 0) {
    error = "cannot convert " + file + ": no samples to speak of";
    return nullptr;
  }
  auto going = [&] { return !keepGoing || keepGoing->load(); };
  // A file's header can claim any length: room is made up front only for ten minutes of it.
  const size_t tenMinutes = static_cast<size_t>(std::max(src.rate, rate)) * 600;
  const size_t known = std::min(src.frames, tenMinutes);
  const auto ch = static_cast<size_t>(channels);
  constexpr size_t kPiece = 16384;
  if (src.format == AUDIO_S16SYS && src.channels == channels && src.rate == rate) {
    // Already as the device plays it: read straight into the clip, which is made its size once.
    out->samples.reserve(known * ch);
    for (size_t got = 1, at = 0; got > 0 && at < known && going(); at += got) {
      size_t ask = std::min(kPiece, known - at);
      out->samples.resize((at + ask) * ch);
      got = src.read(reinterpret_cast<Uint8*>(out->samples.data() + at * ch), ask);
      out->samples.resize((at + got) * ch);
    }
    // Past the length the file gave (a header that says less, or none): a piece at a time.
    std::vector<int16_t> more(kPiece * ch);
    for (size_t got = 1; got > 0 && going();) {
      got = src.read(reinterpret_cast<Uint8*>(more.data()), kPiece);
      out->samples.insert(out->samples.end(), more.begin(), more.begin() + static_cast<ptrdiff_t>(got * ch));
    }
    return out;
  }
  const double converted = static_cast<double>(known) * rate / src.rate;
  out->samples.reserve(static_cast<size_t>(converted * 1.01 + 1024) * ch);
  // Converted a piece at a time straight into the clip: converting a whole piece of music in
  // one buffer takes several times its converted size for a moment.
  SDL_AudioStream* stream = SDL_NewAudioStream(src.format, static_cast<Uint8>(src.channels), src.rate,
                                               AUDIO_S16SYS, static_cast<Uint8>(channels), rate);
  bool ok = stream != nullptr;
  auto drain = [&] {
    for (int n; ok && (n = SDL_AudioStreamAvailable(stream)) > 0;) {
      size_t at = out->samples.size();
      out->samples.resize(at + static_cast<size_t>(n) / sizeof(int16_t));
      int got = SDL_AudioStreamGet(stream, out->samples.data() + at, n);
      out->samples.resize(at + static_cast<size_t>(std::max(got, 0)) / sizeof(int16_t));
      if (got <= 0) ok = got == 0;
      if (got == 0) break;
    }
  };
  std::vector<Uint8> piece(kPiece * src.frameBytes());
  for (size_t got = 1; ok && got > 0 && going();) {
    got = src.read(piece.data(), kPiece);
    if (got > 0) ok = SDL_AudioStreamPut(stream, piece.data(), static_cast<int>(got * src.frameBytes())) == 0;
    drain();
  }
  if (ok) ok = SDL_AudioStreamFlush(stream) == 0;
  drain();
  if (stream) SDL_FreeAudioStream(stream);
  if (!ok) {
    error = "cannot convert " + file + ": " + SDL_GetError();
    return nullptr;
  }
  return out;
}

std::shared_ptr<const PcmClip> AudioDevice::load(const std::string& file) {
  auto it = clips_.find(file);
  if (it != clips_.end()) return it->second;
  dropLongClips();
  std::string error;
  std::shared_ptr<const PcmClip> pcm = loadPcm(file, spec_.channels, spec_.freq, error);
  if (!pcm) log_("Sound: " + error);
  // A clip that failed stays failed for this run, so a broken file is reported once.
  clips_[file] = pcm;
  return pcm;
}

void AudioDevice::dropLongClips() {
  // Music runs to megabytes: a long clip goes once no voice plays it (a scene that plays it again
  // reads it again); short ones stay, since the same effects come back all the time.
  constexpr size_t kLongSamples = size_t{1} << 18;
  SDL_LockAudioDevice(device_);
  for (auto it = clips_.begin(); it != clips_.end();) {
    if (it->second && it->second->samples.size() > kLongSamples && it->second.use_count() == 1)
      it = clips_.erase(it);
    else
      ++it;
  }
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::voiceStarted(uint64_t voice, const engine::AudioClip& clip, double offset, float volume,
                               bool loop) {
  if (!device_ || clip.file.empty()) return;
  // Music takes tens of milliseconds to decode and convert: a long file decodes on a helper and
  // its voice joins when it is ready, at the position the game clock says it has reached.
  constexpr double kLongPcmBytes = 1 << 20;
  auto pending = decoding_.find(clip.file);
  if (pending == decoding_.end() && clips_.find(clip.file) == clips_.end()) {
    // Long by what it decodes to (16-bit samples), whatever the file's own compression; a clip
    // whose header was not read goes by its file's size.
    double bytes = clip.length * clip.sampleRate * clip.channels * 2.0;
    std::error_code ec;
    if (bytes <= 0) bytes = static_cast<double>(std::filesystem::file_size(clip.file, ec));
    if (ec) bytes = 0;
    // The decode starts at the end of the frame, so music started and stopped in one frame (a
    // scene that replaces its predecessor's) is never decoded.
    if (bytes > kLongPcmBytes) {
      if (startStream(voice, clip.file, offset, volume, loop)) return;
      pending = decoding_.emplace(clip.file, Decoding{}).first;
    }
  }
  if (pending != decoding_.end()) {
    pending->second.voices.push_back({voice, clockNow() - std::max(offset, 0.0), volume, loop});
    return;
  }
  startVoice(voice, load(clip.file), offset, volume, loop);
}

void AudioDevice::decodeLater(const std::string& file, Decoding& d) {
  dropLongClips();
  d.wanted = std::make_shared<std::atomic<bool>>(true);
  d.result = runAside([file, wanted = d.wanted, channels = int{spec_.channels}, rate = spec_.freq] {
    std::lock_guard<std::mutex> turn(largeDecodeLock());
    Decoded out;
    // Once nothing waits for it, it is given up, and let go before the next decode
    // takes its turn.
    if (!wanted->load()) return out;
    out.pcm = loadPcm(file, channels, rate, out.error, wanted.get());
    if (!wanted->load()) {
      out.pcm.reset();
      return out;
    }
    out.decoded = true;
    return out;
  });
}

void AudioDevice::poll() {
  for (auto it = decoding_.begin(); it != decoding_.end();) {
    Decoding& d = it->second;
    if (!d.result.valid()) {
      if (d.voices.empty()) {
        it = decoding_.erase(it);
      } else {
        decodeLater(it->first, d);
        ++it;
      }
      continue;
    }
    if (d.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    Decoded got = d.result.get();
    if (!got.decoded) {
      // Given up: decoded again at the next poll if a voice has asked for it since.
      if (d.voices.empty())
        it = decoding_.erase(it);
      else
        ++it;
      continue;
    }
    if (!got.pcm) {
      log_("Sound: " + got.error);
      // A clip that failed stays failed for this run, so a broken file is reported once.
      clips_[it->first] = nullptr;
    }
    double now = clockNow();
    for (const Waiting& w : d.voices) startVoice(w.voice, got.pcm, now - w.startTime, w.volume, w.loop);
    // A long clip is kept only while something plays it, as dropLongClips does.
    if (got.pcm && !d.voices.empty()) clips_[it->first] = got.pcm;
    it = decoding_.erase(it);
  }
}

bool AudioDevice::startStream(uint64_t voice, const std::string& file, double offset, float volume,
                              bool loop) {
  // Played as it is decoded when it is made as the device plays (the game's music is): a few
  // hundred kilobytes held instead of megabytes, and no wait for a decode.
  if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".ogg") != 0) return false;
  auto stream = std::make_shared<OggStream>();
  std::string error;
  if (!stream->open(file, error)) return false;  // the decode says why, once
  const OggReader& r = stream->reader();
  if (r.channels() != spec_.channels || r.rate() != spec_.freq || r.frames() == 0) return false;
  auto pcm = std::make_shared<PcmClip>();
  pcm->channels = r.channels();
  pcm->rate = r.rate();
  pcm->length = r.frames();
  startVoice(voice, std::move(pcm), offset, volume, loop, std::move(stream));
  return true;
}

void AudioDevice::startVoice(uint64_t voice, std::shared_ptr<const PcmClip> pcm, double offset, float volume,
                             bool loop, std::shared_ptr<PcmStream> stream) {
  if (!pcm || pcm->frames() == 0) return;
  size_t first = startFrame(*pcm, offset, loop);
  if (!loop && first >= pcm->frames()) return;
  if (stream && first > 0 && !stream->seek(first)) return;
  MixVoice v{voice, std::move(pcm), first, std::max(volume, 0.0f), loop};
  v.stream = std::move(stream);
  if (loop)
    fadeIn(v, kLoopFadeSeconds, spec_.freq);
  else if (first > 0)
    fadeIn(v, kJoinFadeSeconds, spec_.freq);
  SDL_LockAudioDevice(device_);
  voices_.push_back(std::move(v));
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::voiceStopped(uint64_t voice) {
  if (!device_) return;
  for (auto& [file, d] : decoding_) {
    std::erase_if(d.voices, [&](const Waiting& w) { return w.voice == voice; });
    if (d.voices.empty() && d.wanted) d.wanted->store(false);
  }
  SDL_LockAudioDevice(device_);
  for (MixVoice& v : voices_)
    if (v.id == voice) fadeOut(v, v.loop ? kLoopFadeSeconds : kStopFadeSeconds, spec_.freq);
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::callback(void* userdata, Uint8* stream, int len) {
  auto* self = static_cast<AudioDevice*>(userdata);
  int channels = std::max<int>(self->spec_.channels, 1);
  size_t frames = static_cast<size_t>(len) / (sizeof(float) * static_cast<size_t>(channels));
  // SDL holds the device lock while this runs, which is what guards voices_.
  mixVoices(reinterpret_cast<float*>(stream), frames, channels, self->voices_,
            self->muted_ ? 0.0f : kMixHeadroom, &self->limiter_, self->spec_.freq);
}

}  // namespace platform
