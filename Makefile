# The two set-up commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)
DEBUG_DIR := build/debug
RELEASE_DIR := build/release

.PHONY: play test bench fuzz deps debug release web play-web clean

deps:
	scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSKYHOP_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

debug: deps
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DSKYHOP_SANITIZE=ON \
		-DSKYHOP_CHECK_APP=$(abspath $(RELEASE_DIR))/app/skyhop
	cmake --build $(DEBUG_DIR) -j $(JOBS)

# The content server runs on 127.0.0.1 with the sample root while the game does (scripts/play). With a
# display the game opens at its start-up scene; without one the autopilot plays 2018_1 headless.
play: release
	@scripts/play $(RELEASE_DIR)

# The release tree too: the route check plays every level through its optimised game.
test: debug release
	cd $(DEBUG_DIR) && ctest --output-on-failure -j $(JOBS)

bench: release
	@for b in $(RELEASE_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# libFuzzer runs under clang-14 with ASan/UBSan, FUZZ_SECONDS (default 60) per target; crashes land in
# build/fuzz/crashes/ and stop the run. Only this target needs clang (install-deps --fuzz).
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := map_text level_info strings_xml remote_config pack_catalogue pack_archive
fuzz:
	scripts/install-deps --fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Release \
		-DSKYHOP_FUZZ=ON -DSKYHOP_TESTS=OFF -DSKYHOP_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@mkdir -p $(FUZZ_DIR)/crashes
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$t; \
		echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
		$(FUZZ_DIR)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/crashes/$$t- $(FUZZ_DIR)/corpus/$$t fuzz/seeds/$$t || exit 1; \
	done

# The game for the browser: Debian's emscripten, the libraries from Debian's sources (scripts/web-deps,
# built once into build/web-deps and, for the threaded program, build/web-deps-mt), the release tree's
# generated resources packed beside the page. The page lands in build/web/play/, its threaded program in
# play/mt/. Debian's emscripten finds its optimiser's modules only through NODE_PATH.
# WEB_DEPS_DIR may lie outside the tree, so fresh clones (CI's) share one build of the libraries.
WEB_DIR := build/web
WEB_DEPS_DIR ?= build/web-deps
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: release
	scripts/install-deps --web
	JOBS=$(JOBS) scripts/web-deps $(WEB_DEPS_DIR)
	JOBS=$(JOBS) scripts/web-deps --threads $(WEB_DEPS_DIR)-mt
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release \
		-DSKYHOP_WEB_DEPS=$(abspath $(WEB_DEPS_DIR))/prefix
	$(WEB_ENV) cmake --build $(WEB_DIR) -j $(JOBS)
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR)-mt -DCMAKE_BUILD_TYPE=Release -DSKYHOP_WEB_THREADS=ON \
		-DSKYHOP_WEB_DEPS=$(abspath $(WEB_DEPS_DIR))-mt/prefix -DSKYHOP_WEB_PLAY=$(abspath $(WEB_DIR))/play/mt
	$(WEB_ENV) cmake --build $(WEB_DIR)-mt -j $(JOBS)

# The content server with the sample root and the page at /play/ (scripts/play-web prints the address).
play-web: web
	@scripts/play-web $(RELEASE_DIR) $(WEB_DIR)/play

clean:
	rm -rf build
