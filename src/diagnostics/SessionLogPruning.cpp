/*
 * Trims a sessions folder. prune gathers every session log except the current one with its size,
 * modification time and waiting flag, and sorts them by priority. It then walks that order,
 * keeping logs while the count and byte total stay within limits, and deletes the rest.
 */
#include "diagnostics/SessionLogPruning.h"

#include <algorithm>

namespace SessionLogPruning
{
int prune (const juce::File& folder, const juce::File& current, Limits limits,
           const std::function<bool (const juce::File&)>& isWaitingForUpload)
{
    struct Log
    {
        juce::File file;
        juce::int64 bytes;
        juce::int64 modified;
        bool waiting;
    };
    std::vector<Log> logs;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "session_*.jsonl"))
        if (file != current)
            logs.push_back ({ file, file.getSize(), file.getLastModificationTime().toMilliseconds(),
                              isWaitingForUpload && isWaitingForUpload (file) });

    // Kept in this order until a limit is reached: waiting logs before sent ones, newer before older.
    std::sort (logs.begin(), logs.end(),
               [] (const Log& a, const Log& b)
               {
                   if (a.waiting != b.waiting)
                       return a.waiting;
                   return a.modified > b.modified;
               });

    // The current log is not in the list but uses up one file and its bytes first.
    int files = current.existsAsFile() ? 1 : 0;
    juce::int64 bytes = current.existsAsFile() ? current.getSize() : 0;
    int deleted = 0;
    for (const auto& log : logs)
    {
        // A log that does not fit is deleted, but later, smaller ones may still fit: with maxBytes
        // 100 and a current log of 40, logs of 70 then 50 bytes lead to the 70 being deleted (110
        // > 100) and the 50 kept (90).
        if (files < limits.maxFiles && bytes + log.bytes <= limits.maxBytes)
        {
            ++files;
            bytes += log.bytes;
            continue;
        }
        // A failed delete is not counted and does not free budget.
        if (log.file.deleteFile())
            ++deleted;
    }
    return deleted;
}
} // namespace SessionLogPruning
