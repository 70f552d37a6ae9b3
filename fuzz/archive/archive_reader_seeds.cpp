// Writes the seed corpus of archive_reader_fuzzer: a few small members (a
// text, a link, a folder, a body of repeated bytes) in every container format
// libarchive writes, under every compression filter it writes, and single
// compressed files.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

namespace {

// A seed's name part and the libarchive call that sets the writer's container format.
struct Format {
  const char* Name;
  int (*Set)(archive*);
};

// A suffix added to the seed's name (empty for none) and the call that adds that compression to
// the writer.
struct Filter {
  const char* Name;
  int (*Set)(archive*);
};

// Gives the uncompressed case the same signature as the other filter setters, so it can sit in the
// filters table.
int NoFilter(archive* a) { return archive_write_add_filter_none(a); }

// Writes one regular file; the size is set before the header, and the data is written only when
// the header returns ARCHIVE_OK. No result reaches the caller.
void AddFile(archive* a, const char* name, const std::string& bytes) {
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, name);
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
  if (archive_write_header(a, entry) == ARCHIVE_OK) archive_write_data(a, bytes.data(), bytes.size());
  archive_entry_free(entry);
}

// Writes an entry without data, a folder or a link; the link target is set only when one is given.
void AddOther(archive* a, const char* name, unsigned type, const char* link) {
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, name);
  archive_entry_set_filetype(entry, type);
  archive_entry_set_perm(entry, 0755);
  if (link != nullptr) archive_entry_set_symlink(entry, link);
  (void)archive_write_header(a, entry);
  archive_entry_free(entry);
}

// Writes one seed file and tells whether it was completed. With single set, only the one "data"
// member is written, as the raw format carries a single file.
bool Write(const std::string& path, const Format& format, const Filter& filter, bool single) {
  archive* a = archive_write_new();
  // The filter is set only when the format was accepted; any failure skips the open and all
  // entries.
  bool ok = format.Set(a) == ARCHIVE_OK && filter.Set(a) == ARCHIVE_OK;
  // The default blocks pad a tar to 10 KiB; seeds stay small without.
  archive_write_set_bytes_in_last_block(a, 1);
  ok = ok && archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  if (ok) {
    // A run of 3000 equal bytes gives every filter something to compress.
    const std::string body(3000, 'A');
    AddFile(a, single ? "data" : "hello.txt", "hello from a seed\n");
    if (!single) {
      AddOther(a, "folder", AE_IFDIR, nullptr);
      AddOther(a, "link", AE_IFLNK, "hello.txt");
      AddFile(a, "folder/body.bin", body);
    }
    // The close result alone decides success; the entry writes report nothing of their own.
    ok = archive_write_close(a) == ARCHIVE_OK;
  }
  archive_write_free(a);
  // A failed seed is removed, so the folder keeps only finished files.
  if (!ok) std::filesystem::remove(path);
  return ok;
}

}  // namespace

// Writes 13 formats × 9 filters = 117 archives plus 8 single compressed files; exits 2 on wrong
// arguments and 1 when no seed could be written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::vector<Format> formats = {
      {"7z", archive_write_set_format_7zip},          {"ar", archive_write_set_format_ar_svr4},
      {"bsd.ar", archive_write_set_format_ar_bsd},    {"newc.cpio", archive_write_set_format_cpio_newc},
      {"odc.cpio", archive_write_set_format_cpio_odc}, {"gnu.tar", archive_write_set_format_gnutar},
      {"pax.tar", archive_write_set_format_pax},      {"ustar.tar", archive_write_set_format_ustar},
      {"v7.tar", archive_write_set_format_v7tar},     {"iso", archive_write_set_format_iso9660},
      {"xar", archive_write_set_format_xar},          {"warc", archive_write_set_format_warc},
      {"zip", archive_write_set_format_zip},
  };
  const std::vector<Filter> filters = {
      {"", NoFilter},
      {".gz", archive_write_add_filter_gzip},
      {".bz2", archive_write_add_filter_bzip2},
      {".xz", archive_write_add_filter_xz},
      {".lzma", archive_write_add_filter_lzma},
      {".lz", archive_write_add_filter_lzip},
      {".zst", archive_write_add_filter_zstd},
      {".lz4", archive_write_add_filter_lz4},
      {".Z", archive_write_add_filter_compress},
  };
  int written = 0;
  for (const Format& format : formats) {
    for (const Filter& filter : filters) {
      // For example "seed." + "pax.tar" + ".gz" gives "seed.pax.tar.gz"; the unfiltered zip is
      // "seed.zip".
      const std::string name = std::string("seed.") + format.Name + filter.Name;
      written += Write((folder / name).string(), format, filter, false) ? 1 : 0;
    }
  }
  const Format raw = {"raw", archive_write_set_format_raw};
  for (const Filter& filter : filters) {
    // The raw format without a filter would hold only the member's bytes, so single files are
    // written compressed only.
    if (filter.Name[0] == '\0') continue;
    written += Write((folder / (std::string("single") + filter.Name)).string(), raw, filter, true) ? 1 : 0;
  }
  std::printf("%d seeds\n", written);
  // Combinations libarchive rejects are simply left out; only an empty corpus counts as failure.
  return written > 0 ? 0 : 1;
}
