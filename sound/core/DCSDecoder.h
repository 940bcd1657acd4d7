#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/BongGenerator.h"
#include "core/IndirectTableInfo.h"
#include "core/OpInfo.h"
#include "core/ROMChip.h"
#include "core/ROMPointer.h"
#include "core/TrackInfo.h"

#if defined(__GNUC__)
#define DCS_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define DCS_PRINTF_FORMAT(fmt, first)
#endif

// The abstract DCS sound decoder: a set of sound ROM chips, what the ROM check learns about
// them, the boot and run state of the simulated sound board, the host byte queue and the sample
// pump. A decoder kind derives from it and implements the five pure operations.
//
// The fields are public: the decoder kind and the programs that drive a decoder read and write
// several of them directly.
class DCSDecoder {
public:
    // The decoder's view of the machine it serves. Callbacks run synchronously on the thread
    // that called into the decoder.
    class Host {
    public:
        // One byte from the sound board to the host.
        virtual void ReceiveDataPort(uint8_t byte) = 0;
        // Reserved for telling the host that the board took its byte; the decoder never calls it.
        virtual void ClearDataPort() = 0;
        // True while the silent power-on delay runs; false when it ends or decoding starts.
        virtual void SetBooting(bool booting) = 0;
        virtual ~Host() = default;
    };

    // A host that ignores every callback.
    class MinHost : public Host {
    public:
        void ReceiveDataPort(uint8_t) override {}
        void ClearDataPort() override {}
        void SetBooting(bool) override {}
    };

    // Thrown by value from RenderFrame on invalid track data; only GetNextSample catches it.
    class ResetException {};

    // Run states of the board.
    enum : int32_t {
        kPowerOnDelay = 0,
        kBootTones = 1,
        kRunning = 2,
        kFailed = 3,
        kInitFailed = 4,
    };

    // Capture letter -> captured value, filled by the opcode pattern search.
    using OpcodeCaptures = std::map<char, uint32_t>;
    // Delivers ROM code word i to the pattern search.
    using OpcodeWordSource = std::function<uint32_t(int)>;

    explicit DCSDecoder(Host* host);
    virtual ~DCSDecoder();

    DCSDecoder(const DCSDecoder&) = delete;
    DCSDecoder& operator=(const DCSDecoder&) = delete;
    DCSDecoder(DCSDecoder&&) = delete;
    DCSDecoder& operator=(DCSDecoder&&) = delete;

    // --- Operations every decoder kind implements ---

    // Names the implementation; the text lives as long as the program.
    virtual const char* Description() = 0;
    // Output volume 0 to 255.
    virtual void SetMasterVolume(int32_t volume) = 0;
    // Prepares decoding for osVersionIndex: sets outputBuffer, outputBufferBytes and
    // outputStride, applies masterVolume and empties the host byte queue. False = cannot run.
    virtual bool Initialize() = 0;
    // Handles exactly one queued host byte, taken with ReadDataPort.
    virtual void ProcessDataPort() = 0;
    // Fills the output frame with the next frame, or throws ResetException.
    virtual void RenderFrame() = 0;

    // --- ROM addresses ---

    // Resolves a 24-bit ROM address. The pointer is null when the slot is empty or the masked
    // offset lies at or past the chip's size.
    ROMPointer DecodeAddress(uint32_t address) const;

    // --- Boot sequence and sample pump ---

    void HardBoot();
    void FinishBoot();
    void SoftBoot();
    void WriteDataPort(uint8_t byte);
    uint8_t ReadDataPort();
    void ClearDataPortQueue();
    inline int16_t GetNextSample();

    // --- ROM set, catalog and game identity ---

    void AddROM(int chip, const uint8_t* data, size_t size);
    static int FindCatalog(const uint8_t* u2, size_t size);
    // Signature text of a U2 image of the given size; empty when it has none.
    static std::string GetSignature(const uint8_t* u2, size_t size);
    // The same for callers that guarantee the whole 125-byte header is readable.
    static std::string GetSignature(const uint8_t* u2);
    std::string GetSignature() const;
    static int IdentifyGame(const char* signature);
    static const char* GetGameName(int id);
    int GetSecondHeaderOffset() const;

    // --- ROM check and version detection ---

    uint8_t CheckROMs();
    static uint16_t Checksum(const uint8_t* data, size_t length);
    uint16_t GetOSVersionNumber() const;
    std::string GetVersionInfo(int* hardwareTypeOut, int* osVersionIndexOut) const;
    unsigned ProbeMaskBitCount() const;

    // --- Opcode pattern search ---

    static int SearchForOpcodes(const char* pattern, const uint8_t* rom, size_t size, int start,
                                OpcodeCaptures* captures);
    static int SearchForOpcodes(const char* pattern, const uint32_t* words, size_t count, int start,
                                OpcodeCaptures* captures);
    static int MatchOpcodePattern(const char* pattern, const OpcodeWordSource& words, size_t count,
                                  int start, OpcodeCaptures* captures);

    // --- Track index and track programs ---

    bool GetTrackInfo(uint16_t track, TrackInfo& info) const;
    // The 24-bit address in track `track`'s index entry. False when the track is not in the
    // index, its entry does not lie wholly inside U2 (where the index is) or is empty (0xFF).
    bool ReadTrackIndexEntry(uint16_t track, uint32_t& address) const;
    // One record per event of a program track, in program order; empty for any other track.
    // `track` is taken as its low 16 bits.
    std::vector<OpInfo> DescribeTrackProgram(int track) const;
    // The whole track as text, `prefix` (not null; text, never a format) before every line;
    // "[Invalid track]" when the lookup fails.
    std::string ExplainTrackProgram(int track, const char* prefix) const;
    // printf into a string; "[Format Error]" when a conversion fails.
    static std::string Format(const char* format, ...) DCS_PRINTF_FORMAT(1, 2);
    static std::string VFormat(const char* format, va_list args) DCS_PRINTF_FORMAT(1, 0);

    // --- Whole-ROM analyses ---

    // The stream addresses that program tracks play, each once, ascending.
    std::vector<uint32_t> ListStreams() const;
    // The track variables that programs set or deferred indirect tracks read, and the indirect
    // tables those tracks use, all ascending by number.
    IndirectTableInfo GetIndirectTableInfo() const;

    // --- Fields ---

    ROMChip chips[8];                     // sockets U2 to U9, slot = chip number - 2
    int32_t masterVolume = 103;           // 0 to 255, applied by the kind in Initialize
    Host* host;                           // borrowed; never null-tested, never deleted
    int32_t catalogOffset = 0;            // 0x3000, 0x4000 or 0x6000 inside U2; 0 = none
    uint16_t trackCount = 0;              // entries of the track index
    const uint8_t* trackIndex = nullptr;  // inside U2
    const uint8_t* indirectTableDirectory = nullptr;  // inside U2
    std::unique_ptr<uint8_t[]> placeholderChip;       // 8 KiB of 0xFF for empty slots
    int32_t hardwareType = 0;      // a HardwareType: 0 unset, 1 not detected, 2 and 3 boards
    int32_t osVersionIndex = 0;    // an OSVersionIndex: 0 unset, 1 not detected, 2..5 versions
    uint16_t osVersionNumber = 0;  // major in the high byte, minor in the low byte; 0 = none
    int32_t gameId = 0;            // 1 to 34; 0 unknown
    int32_t runState = kPowerOnDelay;
    std::string errorMessage;    // text of the last fatal error
    int32_t samplePosition = 0;  // boot counter, or position in the output frame while running
    int32_t bootTonesLeft = 0;
    bool skipBootTones = false;         // start decoding right after the power-on delay
    std::deque<uint8_t> dataPortQueue;  // bytes from the host to the board
    uint8_t lastDataPortByte = 0;
    int16_t* outputBuffer = nullptr;  // the kind's output frame; borrowed
    uint16_t outputBufferBytes = 0;
    uint16_t outputStride = 0;  // in samples
    BongGenerator bongGenerator;

private:
    // No position lies below it: every sample takes the full path.
    static constexpr int32_t kPumpClosed = INT32_MIN;

    // Everything GetNextSample does besides handing out a sample of a ready frame.
    int16_t NextSampleSlow();
    // The position below which a sample is simply the next one of the ready frame: half the
    // frame's byte length while the board runs with no host byte waiting, else closed.
    int32_t PumpLimit() const {
        return runState == kRunning && dataPortQueue.empty() ? outputBufferBytes / 2 : kPumpClosed;
    }

    // PumpLimit() as of the last full-path sample, so that the inline path tests one number.
    // Every operation that changes the run state, the queue or the output frame closes it (the
    // boots, WriteDataPort, ClearDataPortQueue, which Initialize calls, and the self-reset); a
    // direct write to those fields is seen only from the next frame on.
    int32_t pumpLimit_ = kPumpClosed;
};

// The common case (running, no host bytes waiting, frame not used up) stays inline: it runs once
// per output sample.
inline int16_t DCSDecoder::GetNextSample() {
    if (samplePosition < pumpLimit_) {
        const int16_t sample = outputBuffer[samplePosition];
        samplePosition += outputStride;
        return sample;
    }
    return NextSampleSlow();
}
