#pragma once
// The project store: records, the database, its helpers and the settings keys.
//
// Records are values. Reading gives a snapshot that any thread may keep:
//   Database& db = MDBHelper::shared().database();          // main thread only
//   std::optional<VProject> p = db.projectByPid(pid);
//   auto list = db.projects(Query().stateIn({ProjectState::finish}).sortBy("create_time", false));
// Writing thaws the snapshot (re-reads it by key; none when it was deleted),
// changes it and writes it back in one transaction, which commits at the end of
// its scope (and rolls back when an exception leaves it):
//   { WriteTransaction txn;
//     if (auto live = txn.db().thaw(snapshot)) { live->finish_frames += 1; txn.update(*live); } }
// State changes go through ProjectDBHelper::setState (inside a transaction) or
// ProjectDBHelper::updateState (its own transaction), so state and group match.
// Change signals follow each commit on the main thread:
//   Database::projectChanged(key), projectRemoved(key), projectsChanged(),
//   modelChanged(key), modelsChanged(); ProjectObserver and ModelObserver
//   (RecordObserver<VProject> and <RModel>) follow one record; LiveResults<VProject>
//   and LiveResults<RModel> (ProjectResults, ModelResults) are live queries with changed().
// Other threads never touch the database: the queue thread calls
// ProjectDBHelper::nextRunnableProject(), others post their writes to the main
// thread (tessel::postToMain, or tessel::postTo for an object that may go first).
// A database that can't be opened or written ends the process (Database::fatal).
// Also here: LogMan (the log), MSandbox (file access), Lock and Atomic,
// ZipExtractor (checked unpacking) and StoreServices (what main wires in:
// the media probe, the model compiler and the crash report).

#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/Lock.h"
#include "store/LogMan.h"
#include "store/MSandbox.h"
#include "store/MDBHelper.h"
#include "store/ModelDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "store/RModel.h"
#include "store/StoreServices.h"
#include "store/StoredEnums.h"
#include "store/VInfo.h"
#include "store/VProject.h"
#include "store/VTask.h"
#include "store/ZipExtractor.h"
