# make          build the programs only (build/bin), installing the build set
# make demo     install what the demo needs, build the programs, run the three of them
# make test     install everything, build (plain, sanitized, clang), run every test
# make cross-test  the core libraries and their unit tests built for CROSS_ARCHS (i686 s390x) with
#               Debian's cross compilers, run under qemu-user (i686 natively)
# make bench    build and run the benchmarks
# make package  build the Debian package (build-deb/*.deb) and check it with lintian
# make fuzz     build the fuzz targets with clang and run each FUZZ_SECONDS (60)
# make lint     clang-tidy and include-what-you-use over our sources (not part of make test)
# make format-check  every C/C++ file is laid out as .clang-format says (make format lays them out)

BUILD       ?= build
BUILD_SAN   ?= build-san
BUILD_CLANG ?= build-clang
BUILD_DEB   ?= build-deb
BUILD_FUZZ  ?= build-fuzz
BUILD_LINT  ?= build-lint
BUILD_CROSS ?= build-cross
# Short names (i686, s390x, aarch64) or GNU triplets (arm-linux-gnueabihf).
CROSS_ARCHS ?= i686 s390x
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
CMAKE_GEN   := -G Ninja
# Our own builds treat warnings as errors; WERROR=OFF for a compiler newer
# than the one the code was last built with.
WERROR      ?= ON
OURS        := -DBLARON_WERROR=$(WERROR)

.PHONY: all deps deps-build deps-demo deps-package deps-lint deps-cross cross-test build build-programs build-san \
  build-clang test unit demo bench package fuzz lint format format-check clean

# `make` alone builds the programs, as a user who only wants them expects:
# no GoogleTest, no test set installed.
all: build-programs

deps:
	@scripts/install-deps test

deps-build:
	@scripts/install-deps build

deps-demo:
	@scripts/install-deps demo

deps-package:
	@scripts/install-deps package

deps-lint:
	@scripts/install-deps lint

deps-cross:
	@CROSS_ARCHS="$(CROSS_ARCHS)" scripts/install-deps cross

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(OURS) -DBUILD_TESTING=ON -DBLARON_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The programs and the peers only: no GoogleTest, no unit tests.
build-programs: deps-build
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(OURS) -DBUILD_TESTING=OFF -DBLARON_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-san: deps
	@cmake -S . -B $(BUILD_SAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug $(OURS) -DBLARON_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)

# Debian's default clang (14) compiles the programs and the unit tests too, so
# that nothing only GCC accepts comes in. Unoptimised: only the warnings count.
build-clang: deps
	@cmake -S . -B $(BUILD_CLANG) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  $(OURS) -DBLARON_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_CLANG) -j $(JOBS)

# Unit tests run in both GCC builds; the end-to-end tests run the plain
# build's programs against real peers.
test: build build-san build-clang
	ctest --test-dir $(BUILD_SAN) -L unit -j $(JOBS) --output-on-failure
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Big-endian and 32-bit hosts: the core libraries and their unit tests only
# (the programs' ALSA and ncurses parts need the target's libraries).
cross-test: deps-cross
	@CROSS_ARCHS="$(CROSS_ARCHS)" BUILD_CROSS=$(BUILD_CROSS) JOBS=$(JOBS) WERROR=$(WERROR) scripts/cross-test

unit: build
	ctest --test-dir $(BUILD) -L unit -j $(JOBS) --output-on-failure

# The demo's set after the build's, one apt run at a time even under make -j.
demo: build-programs
	@scripts/install-deps demo
	@for step in scripts/demo/[0-9]*; do BLARON_BIN=$(CURDIR)/$(BUILD)/bin "$$step" || exit $$?; done

bench: build
	@for b in bench/*/run; do [ -x "$$b" ] && BLARON_BIN=$(CURDIR)/$(BUILD)/bin "$$b"; done; true

# Built as Debian builds packages: its hardening flags, build type None.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: deps-package
	@cmake -S . -B $(BUILD_DEB) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DBLARON_BENCH=OFF \
	  -DBLARON_DEBIAN=ON -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	@cmake --build $(BUILD_DEB) -j $(JOBS)
	@cd $(BUILD_DEB) && cpack >/dev/null
	@lintian --fail-on error $(BUILD_DEB)/*.deb
	@echo "package: $$(ls $(BUILD_DEB)/*.deb)"

fuzz:
	@BUILD_FUZZ=$(BUILD_FUZZ) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz

lint: deps-lint
	@BUILD_LINT=$(BUILD_LINT) JOBS=$(JOBS) scripts/lint

format-check: deps-lint
	@scripts/format-check

format: deps-lint
	@scripts/format-check --fix

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_CLANG) $(BUILD_DEB) $(BUILD_FUZZ) $(BUILD_LINT) $(BUILD_CROSS)
