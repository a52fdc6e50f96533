# make demo   install what is missing, build, run the three programs on built-in defaults
# make test   install what is missing, build (plain and sanitized), run every test
# make bench  build and run the benchmarks
# make fuzz   build the fuzz targets with clang and run each FUZZ_SECONDS (60)

BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps build build-san test unit demo bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-san: deps
	@cmake -S . -B $(BUILD_SAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBLARON_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)

# Unit tests run in both builds; the end-to-end tests run the plain build's
# programs against real peers.
test: build build-san
	ctest --test-dir $(BUILD_SAN) -L unit -j $(JOBS) --output-on-failure
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

unit: build
	ctest --test-dir $(BUILD) -L unit -j $(JOBS) --output-on-failure

demo: build
	@for step in scripts/demo/[0-9]*; do BLARON_BIN=$(CURDIR)/$(BUILD)/bin "$$step" || exit $$?; done

bench: build
	@for b in bench/*/run; do [ -x "$$b" ] && BLARON_BIN=$(CURDIR)/$(BUILD)/bin "$$b"; done; true

fuzz:
	@BUILD_FUZZ=$(BUILD_FUZZ) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
