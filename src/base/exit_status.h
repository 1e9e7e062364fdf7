#pragma once

// The statuses the programs end with; an end by signal N is 128 + N, as the shell says.
enum class ExitStatus {
    Success = 0,
    Failure = 1, // a file could not be read or written
    Usage = 2,   // a request that cannot be carried out as asked
};

// The status as the process returns it.
constexpr int exitCode(ExitStatus status) { return static_cast<int>(status); }
