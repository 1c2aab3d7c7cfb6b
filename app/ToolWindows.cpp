/*
 * Pairs the caption of each tool with a function that builds its window, one template serving them
 * all.
 */
#include "app/ToolWindows.h"

#include "app/BackupWindow.h"
#include "app/CompareWindow.h"
#include "app/RestoreWindow.h"
#include "app/TrendWindow.h"

namespace {
template <typename Window> CommandWindow *makeTool(const LinkSettings &settings, QWidget *parent)
{
    return new Window(settings, parent);
}

constexpr ToolWindowEntry ToolWindowTable[] = {
    {"Backup", &makeTool<BackupWindow>},
    {"Compare", &makeTool<CompareWindow>},
    {"Restore", &makeTool<RestoreWindow>},
    {"Trend", &makeTool<TrendWindow>},
};
} // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const ToolWindowEntry> toolWindows()
{
    return ToolWindowTable;
}
