// Writes the seed corpus of mountinfo_fuzzer: mount tables with escaped names,
// optional fields, bind mounts and damaged lines.
//
//   mountinfo_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>

#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  kv::fuzz::WriteSeeds(argv[1], {
      {"typical",
       "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
       "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
       "24 22 0:22 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
       "60 22 8:17 / /media/usb\\040stick rw,nosuid shared:40 master:3 - vfat /dev/sdb1 rw,fmask=0022\n"
       "61 22 8:1 /home /srv/home\\134bind rw - ext4 /dev/sda1 rw\n"},
      {"damaged",
       "1 2 3:4 / /only-five-fields\n"
       "5 6 7:8 / /no-source rw - tmpfs\n"
       "9 10 11:12 / /tab\\011and\\012line rw - tmpfs tmp\\040fs rw\n"
       "- - - - - - -\n"
       "\\ \\1 \\12 \\123 \\9999 / - x y\n"},
      // Regression: a mount point with a trailing "/" was kept with it, so
      // it was not a mount point by its own path.
      {"regression-trailing-slash", "22 1 8:1 / /srv/data/ rw - ext4 /dev/sda1 rw\n"
                                    "23 1 8:2 / /srv/other\\057 rw - ext4 /dev/sda2 rw\n"},
      {"empty", ""},
  });
  return 0;
}
