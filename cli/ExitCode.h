#pragma once

// What vq742-cli's exit status tells a script.
namespace ExitCode {
inline constexpr int Done = 0;
// A bad command line, or a file that cannot be read or is not a backup the controller takes.
inline constexpr int BadInput = 1;
// No good reply after the retries, or the line went away.
inline constexpr int LineFault = 2;
// A restore's read-back, or a diff, found registers that differ.
inline constexpr int Differs = 3;
} // namespace ExitCode
