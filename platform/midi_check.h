// Whether a file is a Standard MIDI File the sequencer can open. Checked
// before the host sees the file, so that a missing, empty, cut-off or
// foreign file fails the open the same way on every host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace midi {

enum class FileCheck { Valid, Missing, Invalid };

// The "MThd" header with a sane format and track count, then chunks that all
// lie inside the file, with at least as many "MTrk" chunks as the header
// announces, and no absurd density of events: at most a thousand at one
// moment in a track and half a million in all.
bool IsStandardMidi(const std::uint8_t* data, std::size_t size);

FileCheck CheckFile(const char* path);

}  // namespace midi
