// What only a catalogue on disk can do: be missing, be something other than a
// file, or change between two lookups.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "catalogue/message_lookup.h"
#include "tests/catalogue/catalogue_test_support.h"

namespace kv {
namespace {

TEST(CatalogueFileTest, WhatIsNotARegularFileGivesEmptyTexts) {
  test::ScratchFolder folder;
  EXPECT_EQ(LookUpMessageInFile(folder.Path() / "missing.ge", 7, 1), "");
  EXPECT_EQ(LookUpMessageInFile(folder.Path(), 7, 1), "");  // a folder

  // A FIFO would block a plain open until a writer came; it must not.
  const std::filesystem::path fifo = folder.Path() / "fifo.ge";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LookUpMessageInFile(fifo, 7, 1), "");
}

TEST(CatalogueFileTest, NextLookupSeesAChangedFile) {
  test::ScratchFolder folder;
  const auto file = folder.Write("langua.ge", test::BuildCatalogue({{7, 1, "prima"}}));
  EXPECT_EQ(LookUpMessageInFile(file, 7, 1), "prima");

  // Same size, rewritten in place.
  folder.Write("langua.ge", test::BuildCatalogue({{7, 1, "dopo!"}}));
  EXPECT_EQ(LookUpMessageInFile(file, 7, 1), "dopo!");

  // Replaced by another file under the same name.
  const auto replacement = folder.Write("new.ge", test::BuildCatalogue({{7, 1, "sostituita"}}));
  std::filesystem::rename(replacement, file);
  EXPECT_EQ(LookUpMessageInFile(file, 7, 1), "sostituita");

  std::filesystem::remove(file);
  EXPECT_EQ(LookUpMessageInFile(file, 7, 1), "");
}

}  // namespace
}  // namespace kv
