# The two commands of the README. Both set up a fresh Debian machine first.
.PHONY: deps test run fuzz clean dist package

deps:
	./scripts/install-deps.sh

test: deps
	cmake --preset test
	cmake --build --preset test
	ctest --preset test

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
