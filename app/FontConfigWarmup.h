#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while the application connects
// to its display. Qt reads it when it lays out the first text, on the main thread, before the
// first window can be drawn: a fifth of the start's processor time, spent while nothing else
// waits for it. The thread keeps off the main thread's processor where it may use another.
// Where the program is built without fontconfig, this does nothing.
class FontConfigWarmup
{
public:
    FontConfigWarmup();
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup &) = delete;
    FontConfigWarmup &operator=(const FontConfigWarmup &) = delete;

    // Returns once the configuration is read. Call it after the QApplication is made and
    // before the first widget: Qt then finds the configuration ready instead of reading a
    // second one alongside.
    void wait();

private:
    std::thread m_thread;
};
