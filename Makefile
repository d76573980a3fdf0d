# The two set-up commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)

PREFIX ?= /usr/local
# Release builds for installing and packaging, apart from the benchmark build.
INSTALL_BUILD ?= build-install
DEB_BUILD ?= build-deb
# An optimized build of the program alone, for `make run`.
RUN_BUILD ?= build-run

.PHONY: run test deps build build-asan fuzz-brief bench artwork install deb clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

build-asan: deps
	cmake --preset asan-ubsan
	cmake --build --preset asan-ubsan -j $(JOBS)

# The program and its manual only, optimized with debug information; no tests.
run: deps
	cmake --preset release -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCH=OFF
	cmake --build $(RUN_BUILD) -j $(JOBS) --target vistrel vistrel_help
	./$(RUN_BUILD)/bin/vistrel

test: build build-asan
	ctest --preset dev --no-tests=error -j $(JOBS)
	ctest --preset asan-ubsan --no-tests=error -j $(JOBS)
	$(MAKE) fuzz-brief

# A few seconds of each fuzz target from the samples and saved crashers; long
# runs are scripts/run-fuzz.sh with --time or --runs.
fuzz-brief: deps
	bash scripts/run-fuzz.sh --time 8

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bash scripts/run-benchmarks.sh build-release/bin

artwork: deps
	bash scripts/make-artwork.sh

# The program, vistrel-protect, the manual, the menu entry, icons and manual
# pages under $(PREFIX); DESTDIR stages them elsewhere.
install: deps
	cmake --preset release -B $(INSTALL_BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCH=OFF
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target vistrel vistrel-protect vistrel_help
	cmake --install $(INSTALL_BUILD)

# A Debian package of the same files under /usr, with its library
# dependencies found by dpkg-shlibdeps; it lands in $(DEB_BUILD).
deb: deps
	cmake --preset release -B $(DEB_BUILD) -DCMAKE_INSTALL_PREFIX=/usr \
	  -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCH=OFF
	cmake --build $(DEB_BUILD) -j $(JOBS) --target vistrel vistrel-protect vistrel_help
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/vistrel_*.deb

clean:
	rm -rf build build-asan build-release build-fuzz build-install build-deb build-run
