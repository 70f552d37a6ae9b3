#pragma once
// A database written by the builder into a folder of its own and loaded.

#include <gtest/gtest.h>

#include "engine/signature_database.h"
#include "tests/engine/database_builder.h"

namespace kv::test {

struct LoadedDatabase {
  explicit LoadedDatabase(const DatabaseBuilder& builder) {
    builder.Write(folder.Path());
    EXPECT_EQ(database.LoadSignatures(folder.Folder()), LoadResult::Ok);
  }

  ScratchFolder folder{"kv-engine"};
  SignatureDatabase database;
};

}  // namespace kv::test
