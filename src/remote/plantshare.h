#pragma once

#include <QString>

// The server names its plant picture by its own path. The client copies it only from the
// folder where the user mounted the server's shared folder ("PLANT_SHARE_ROOT=" in
// "Stratovue.ini"), so that a server cannot make the client read or write anything else.

enum class EPlantShare
{
    Copied,
    NoRoot,      // no share folder set: the local picture stays
    Escapes,     // the path leads out of the share folder
    NotAFile,    // missing, or not a regular file
    NotABitmap,  // does not load as a Windows bitmap
    WriteFailed, // the local picture could not be replaced
};

// The file under `root` that the server's path names: drive ("X:\") or leading separators
// dropped, "\" read as "/". Empty when the path leads out of the root (after following
// symbolic links) or there is no root; *pResult says why.
QString ResolvePlantSharePath(const QString& root, const QString& serverPath,
                              EPlantShare* pResult = nullptr);

// Resolves, checks and copies the server's picture over the plant picture of `folder`,
// atomically: a refused or failed copy leaves the local picture as it was.
EPlantShare CopySharedPlantPicture(const QString& root, const QString& serverPath,
                                   const QString& folder);
