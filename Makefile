# make run   installs what the game needs, builds the game alone and starts it
# make test  installs everything, builds every target and runs every test
BUILD ?= build
JOBS ?= $(shell nproc)
# Many tests wait on a lobby server or a timer; CI runs more of them than cores.
TEST_JOBS ?= $(JOBS)
CMAKE_FLAGS ?=
# Package set (install-deps.sh), the targets to build (empty: all), tests and benchmarks.
DEPS ?= all
TARGET ?=
TESTS ?= ON
BENCH ?= ON
# Warnings are errors in the test builds (and so in CI), not in a plain build.
WERROR ?= OFF
# The test builds carry the hook the end-to-end tests drive the program through.
TEST_HOOKS ?= OFF

FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS ?= 1000000
FUZZ_TARGET ?= saved_game_fuzz

.PHONY: run test deps build test-asan clean fuzz-build fuzz-ci fuzz-long

deps:
	bash scripts/install-deps.sh $(DEPS)

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DVELTORA_WERROR=$(WERROR) -DVELTORA_TEST_HOOKS=$(TEST_HOOKS) \
	      -DVELTORA_TESTS=$(TESTS) -DVELTORA_BENCH=$(BENCH) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGET),--target $(TARGET))

# The game and its data only: no test packages, no test programs.
run: DEPS = game
run: TESTS = OFF
run: BENCH = OFF
run: TARGET = Veltora
run: build
	bash scripts/run-game.sh $(BUILD)

test: WERROR = ON
test: TEST_HOOKS = ON
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(TEST_JOBS)

# The benchmarks stay out of the sanitizer build; the fuzz build covers the fuzz targets.
test-asan:
	$(MAKE) test BUILD=build-asan BENCH=OFF CMAKE_FLAGS="-DVELTORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# libFuzzer targets (clang, ASan + UBSan) in their own build folder.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DVELTORA_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# A short fixed number of runs of every target over its committed seed corpus.
fuzz-ci: fuzz-build
	cd $(FUZZ_BUILD) && ctest -L fuzz --output-on-failure

# The long run: FUZZ_RUNS inputs of FUZZ_TARGET (the saved-game reader unless named).
fuzz-long: fuzz-build
	mkdir -p $(FUZZ_BUILD)/long/$(FUZZ_TARGET)
	$(FUZZ_BUILD)/bench/fuzz/$(FUZZ_TARGET) -runs=$(FUZZ_RUNS) -max_len=65536 -print_final_stats=1 \
	    $(FUZZ_BUILD)/long/$(FUZZ_TARGET) bench/fuzz/corpus/$(FUZZ_TARGET)

clean:
	rm -rf build build-asan build-release $(FUZZ_BUILD)
