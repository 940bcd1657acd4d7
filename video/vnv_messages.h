// The one-line failure messages that vnv_open and vnv_probe write into the caller's buffer.
// Callers may match on them, so the texts are fixed, spelling included ("exceeds256MiB").
#ifndef VORNIK_VIDEO_VNV_MESSAGES_H
#define VORNIK_VIDEO_VNV_MESSAGES_H

namespace vornik::video {

constexpr const char kMsgInfoAbiMismatch[] = "Info ABI mismatch";
constexpr const char kMsgDecoderAbiMismatch[] = "Decoder ABI mismatch";
constexpr const char kMsgInvalidBounds[] = "Invalid decoder bounds";
constexpr const char kMsgFileTooLarge[] = "MP4 member exceeds256MiB bound";
constexpr const char kMsgInvalidHeaders[] = "Invalid MP4 duration/edit headers";
constexpr const char kMsgDemuxerFailed[] = "Invalid MP4 or preparation timed out";
constexpr const char kMsgNeedOneH264Track[] = "MP4 requires one SDR H.264 video track";
constexpr const char kMsgBadAudio[] = "Audio must be mono/stereo AAC-LC";
constexpr const char kMsgUnsupportedTrack[] = "Unsupported MP4 track";
constexpr const char kMsgNoVideo[] = "MP4 has no video";
constexpr const char kMsgVideoLimits[] = "Video exceeds 1080p60 or is HDR";
constexpr const char kMsgVideoUnverified[] =
    "Unverified picture duration, unsupported pixels or preparation timeout";
constexpr const char kMsgAudioSetupFailed[] = "AAC/resampler initialization failed";

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_VNV_MESSAGES_H
