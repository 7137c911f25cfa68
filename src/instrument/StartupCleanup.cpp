/*
 * Clears temporary files left by an earlier run that was killed: first the private temporary
 * files, then stale save files in the patch folders.
 */
#include "instrument/StartupCleanup.h"

#include "ai/PrivateTempFile.h"
#include "core/AtomicFileWriter.h"
#include "patches/PatchFiles.h"

void removeLeftoversOfEarlierRuns()
{
    PrivateTempFile::removeStaleFiles();
    const auto patches = PatchFiles::getPatchesDirectory();
    // Sweeps three folders, each on its own: the patches folder's parent, the patches folder
    // itself and the factory patches folder.
    for (const auto& folder : { patches.getParentDirectory(), patches, PatchFiles::getFactoryPatchesDirectory() })
        removeStaleTemporaryFiles (folder);
}
