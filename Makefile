# Thin wrapper over CMake presets. `make test` and `make run` are the README's two commands.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: deps test run build-asan build-release bench fuzz format clean

deps:
	@if [ "$$(id -u)" -eq 0 ]; then bash scripts/install-deps; else sudo bash scripts/install-deps; fi

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# Every test through ctest, then a short fuzzing run of every fuzz target (fuzz/smoke, about a
# minute in all), which fails on any crash, leak, hang or sanitizer report.
test: build-asan
	ctest --preset asan -j $(JOBS)
	JOBS=$(JOBS) bash fuzz/smoke

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build-release
	build/release/tolvane-font $(ARGS)

bench: build-release
	bash bench/run

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

format:
	find kit src tests bench fuzz gui -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf build
