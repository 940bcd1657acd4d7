#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/DCSDecoder.h"

// Makes a new decoder of one kind for a host. The caller owns the decoder; the host must
// outlive it.
using DecoderFactory = std::function<DCSDecoder*(DCSDecoder::Host*)>;

// One decoder kind in the process-wide registry. Kinds register through static objects of this
// type, so the registry is filled before main runs. The name and description texts are kept by
// pointer and must live as long as the record.
class DecoderRegistration {
public:
    DecoderRegistration(const char* name, const char* description, DecoderFactory factory);
    // Takes the record out of the registry when it is the one entered under its name.
    ~DecoderRegistration();

    DecoderRegistration(const DecoderRegistration&) = delete;
    DecoderRegistration& operator=(const DecoderRegistration&) = delete;

    // Enters this record under a copy of its name; a name that is already taken keeps its first
    // record.
    void Register();

    const char* name;
    const char* description;
    DecoderFactory factory;
};

// Name -> record, ordered byte-wise (a name that is a prefix of another sorts first). The
// transparent comparison lets lookups by a plain text skip the copy. Created on first use,
// thread-safely, and never destroyed.
using DecoderRegistry = std::map<std::string, DecoderRegistration*, std::less<>>;

DecoderRegistry& GetDecoderRegistry();
