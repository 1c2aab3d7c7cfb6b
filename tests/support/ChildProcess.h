#pragma once

class QProcess;

namespace ChildProcess {

// Before start(): the child is killed when the test process ends, however it ends (a failed
// check, an abort, the watchdog, SIGKILL), so that nothing a test started outlives it, even
// when the test runs outside vq742-test-guard. Linux only; elsewhere it does nothing.
void diesWithTest(QProcess &process);

} // namespace ChildProcess
