# The two set-up commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)
DEBUG_DIR := build/debug
RELEASE_DIR := build/release

.PHONY: play test bench deps debug release clean

deps:
	scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSKYHOP_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

debug: deps
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DSKYHOP_SANITIZE=ON
	cmake --build $(DEBUG_DIR) -j $(JOBS)

# The content server runs on 127.0.0.1 with the sample root while the game does (scripts/play). With a
# display the game opens at its start-up scene; without one the autopilot plays 2018_1 headless.
play: release
	@scripts/play $(RELEASE_DIR)

test: debug
	cd $(DEBUG_DIR) && ctest --output-on-failure -j $(JOBS)

bench: release
	@for b in $(RELEASE_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	rm -rf build
