# The two commands of the README. Both set up a fresh Debian machine first.
.PHONY: deps test run clean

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
