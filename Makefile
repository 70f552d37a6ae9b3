# The two commands of the README. Both set up a fresh Debian machine first.
.PHONY: deps test run fuzz clean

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
