/*
 * Renames the old data folder to the new one when only the old one exists, logging the attempt and
 * any failure.
 */
#include "diagnostics/AppDataMigration.h"

#include "core/DiagnosticLine.h"

void AppDataMigration::migrateLegacyDataFolderIfNeeded (const juce::File& appDataDirectory)
{
    const auto oldFolder = appDataDirectory.getChildFile ("TembraLegacy");
    const auto newFolder = appDataDirectory.getChildFile ("Tembra");
    // Anything already at the new path, even a plain file, blocks the move, so nothing is
    // overwritten.
    if (!oldFolder.isDirectory() || newFolder.exists())
        return;

    writeDiagnosticLine ("Migrating AppData from TembraLegacy -> Tembra folder");
    if (!oldFolder.moveFileTo (newFolder))
        writeDiagnosticLine ("WARNING: AppData migration failed; old data still at " + oldFolder.getFullPathName());
}
