#pragma once

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

// The files a fuzz target writes its inputs to: in the temporary folder ($TMPDIR, else
// /tmp), named for the process, and removed when the fuzzer ends.
inline std::string scratchPath(const std::string& name) {
    static std::vector<std::string> made;
    static std::once_flag registered;
    std::call_once(registered, [] {
        std::atexit([] {
            for (const std::string& path : made)
                ::unlink(path.c_str());
        });
    });
    const char* folder = std::getenv("TMPDIR");
    made.push_back(std::string(folder && *folder ? folder : "/tmp") + "/wavfx-fuzz-" +
                   std::to_string(::getpid()) + "-" + name);
    return made.back();
}
