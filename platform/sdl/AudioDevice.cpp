#include "platform/sdl/AudioDevice.h"

#include <algorithm>
#include <cstring>

namespace platform {

AudioDevice::AudioDevice(LogFn log) : log_(std::move(log)) {}

AudioDevice::~AudioDevice() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_(std::string("Sound: no audio driver (") + SDL_GetError() + "); playing silent");
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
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
  size_t n = voices_.size();
  SDL_UnlockAudioDevice(device_);
  return n;
}

std::shared_ptr<PcmClip> loadPcm(const std::string& file, int channels, int rate, std::string& error) {
  SDL_AudioSpec src{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(file.c_str(), &src, &buf, &len)) {
    error = "cannot read " + file + ": " + SDL_GetError();
    return nullptr;
  }
  std::shared_ptr<PcmClip> pcm;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, src.format, src.channels, src.freq, AUDIO_F32SYS, static_cast<Uint8>(channels), rate) < 0) {
    error = "cannot convert " + file + ": " + SDL_GetError();
  } else {
    std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), buf, len);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
      error = "cannot convert " + file + ": " + SDL_GetError();
    } else {
      int bytes = cvt.needed ? cvt.len_cvt : cvt.len;
      pcm = std::make_shared<PcmClip>();
      pcm->channels = channels;
      pcm->rate = rate;
      pcm->samples.resize(static_cast<size_t>(bytes) / sizeof(float));
      std::memcpy(pcm->samples.data(), work.data(), pcm->samples.size() * sizeof(float));
    }
  }
  SDL_FreeWAV(buf);
  return pcm;
}

std::shared_ptr<const PcmClip> AudioDevice::load(const std::string& file) {
  auto it = clips_.find(file);
  if (it != clips_.end()) return it->second;
  std::string error;
  std::shared_ptr<const PcmClip> pcm = loadPcm(file, spec_.channels, spec_.freq, error);
  if (!pcm) log_("Sound: " + error);
  // A clip that failed stays failed for this run, so a broken file is reported once.
  clips_[file] = pcm;
  return pcm;
}

void AudioDevice::voiceStarted(uint64_t voice, const engine::AudioClip& clip, double offset, float volume,
                               bool loop) {
  if (!device_ || clip.file.empty()) return;
  auto pcm = load(clip.file);
  if (!pcm || pcm->frames() == 0) return;
  size_t first = startFrame(*pcm, offset, loop);
  if (!loop && first >= pcm->frames()) return;
  MixVoice v{voice, pcm, first, std::max(volume, 0.0f), loop};
  SDL_LockAudioDevice(device_);
  voices_.push_back(std::move(v));
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::voiceStopped(uint64_t voice) {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  voices_.erase(
      std::remove_if(voices_.begin(), voices_.end(), [&](const MixVoice& v) { return v.id == voice; }),
      voices_.end());
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::callback(void* userdata, Uint8* stream, int len) {
  auto* self = static_cast<AudioDevice*>(userdata);
  int channels = std::max<int>(self->spec_.channels, 1);
  size_t frames = static_cast<size_t>(len) / (sizeof(float) * static_cast<size_t>(channels));
  // SDL holds the device lock while this runs, which is what guards voices_.
  mixVoices(reinterpret_cast<float*>(stream), frames, channels, self->voices_, self->muted_ ? 0.0f : kMixHeadroom,
            &self->limiter_, self->spec_.freq);
}

}  // namespace platform
