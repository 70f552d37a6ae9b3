# The two commands of the README. Both set up a fresh Debian machine first.
.PHONY: deps test tsan run fuzz fuzz-long clean dist package

deps:
	./scripts/install-deps.sh

test: deps
	cmake --preset test
	cmake --build --preset test
	ctest --preset test

# The tests that scan with several threads, under ThreadSanitizer: any report
# fails them (kvscan, started by its tests, is built with it too). Slower than
# the test build, so not part of CI's run.
TSAN_RUN = TSAN_OPTIONS="halt_on_error=1 exitcode=66"
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan --target driver_tests kvscan_tests
	$(TSAN_RUN) build/tsan/tests/driver/driver_tests
	$(TSAN_RUN) build/tsan/tests/kvscan/kvscan_tests

run: deps
	cmake --preset release
	cmake --build --preset release
	./scripts/run.sh

clean:
	rm -rf build

# Builds the libFuzzer targets and replays each over its seed corpus (no new fuzzing).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	./scripts/replay-fuzz-corpora.sh build/fuzz

# Fuzzes every target for FUZZ_SECONDS (default 600) each, one after another,
# and merges what adds coverage into fuzz/corpora/ (commit it). Hours, not for CI.
fuzz-long: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	./scripts/fuzz-long.sh build/fuzz

# The setup folder build/dist/: setup, langua.ge, PACKAGE and one ZIP archive
# per installed file. Start build/dist/setup to install for the current user.
dist: deps
	cmake --preset release -DKV_DIST_DIR=$(CURDIR)/build/dist
	cmake --build --preset release --target dist

# The Debian package build/release/package/karvelon_*.deb, checked by lintian.
package: deps
	cmake --preset release
	cmake --build --preset release --target package
	lintian --fail-on error build/release/package/karvelon_*.deb
