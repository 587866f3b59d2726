// The one exception type that kit throws: a missing, unreadable or unparsable file (the message names
// the file), a shader stage that does not compile or a program that does not link (the message names the
// stage and carries the driver's log), a framebuffer that cannot be completed (the message names the
// status). It carries only a message; callers print it and stop.
#pragma once

#include <stdexcept>
#include <string>

namespace kit {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kit
