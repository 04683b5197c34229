// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvela {

class Database;

// Thumbnails and hover frames named the earlier way carried the video's file name (and so a
// protected video's title) in video_previews/ and video_hover_previews/. Renames every such
// file and folder to its digest name, points the stored posters at the new names, and
// removes the old-named ones no video owns any more (they are made again when needed). Does
// nothing when no old name is left, or the library takes no writes. Throws DatabaseError
// when the library cannot be read or written; files already renamed keep their new names.
void rename_media_files_by_digest(Database& db);

} // namespace orvela
