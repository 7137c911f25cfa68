#include "diagnostics/AppDataMigration.h"

#include <iostream>

void AppDataMigration::migrateLegacyDataFolderIfNeeded (const juce::File& appDataDirectory)
{
    const auto oldFolder = appDataDirectory.getChildFile ("TembraLegacy");
    const auto newFolder = appDataDirectory.getChildFile ("Tembra");
    if (!oldFolder.isDirectory() || newFolder.exists())
        return;

    std::cerr << "[Tembra] Migrating AppData from TembraLegacy -> Tembra folder" << std::endl;
    if (!oldFolder.moveFileTo (newFolder))
        std::cerr << "[Tembra] WARNING: AppData migration failed; old data still at "
                  << oldFolder.getFullPathName().toStdString() << std::endl;
}
