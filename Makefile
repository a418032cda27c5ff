# Vantrel: the two commands are `make run` and `make test`.
BUILD      ?= build
JOBS       ?= $(shell nproc)
BUILD_TYPE ?= Release

.PHONY: all deps build run test bench screenshots clean companion
all: build

deps:
	bash tools/install-deps.sh

# Compiles go through ccache where it is installed (tools/install-deps.sh
# installs it): a rebuild, or a build in a fresh clone, reuses what was
# compiled before. Paths are taken relative to the checkout, so that clones in
# other folders share the cache.
export CCACHE_BASEDIR := $(CURDIR)
launcher = $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# (Re)configures a build folder; cheap when nothing changed.
configure = cmake -S . -B $(BUILD)/$(1) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(launcher) $(2) >/dev/null
native_config = $(call configure,native)
win32_config  = $(call configure,win32,-DVANTREL_TESTS=ON -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake)
win64_config  = $(call configure,win64,-DVANTREL_TESTS=ON -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-x86_64.cmake)

# Everything: both Windows builds (the program, the Windows-side tests, the
# probe, the tick benchmark; warnings are errors), the native unit tests.
build:
	$(win32_config)
	$(win64_config)
	$(native_config)
	cmake --build $(BUILD)/win32 -j $(JOBS)
	cmake --build $(BUILD)/win64 -j $(JOBS)
	cmake --build $(BUILD)/native -j $(JOBS)

# Builds only the program this machine runs (tools/wine-arch.sh), then starts it.
run: deps
	@arch=$$(bash -c '. tools/wine-arch.sh; vantrel_pick_arch; echo $$VANTREL_ARCH'); \
	if [ $$arch = win32 ]; then $(win32_config); else $(win64_config); fi; \
	cmake --build $(BUILD)/$$arch -j $(JOBS) --target Vantrel clock_font && \
	bash tools/run-clock.sh $(BUILD)/$$arch

test: deps build
	@bash tools/select-tests.sh $(BUILD)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps build
	bash bench/run.sh $(BUILD)

# Pictures of the clock in each cue, the settings pages, a first start without the face.
screenshots: deps build
	bash tools/screenshots.sh $(BUILD)

# The Companion module: companion/vantrel-countdown-VERSION.tgz, the archive
# Bitfocus Companion imports (companion/README.md says how).
companion:
	cd companion && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error && npx companion-module-build

clean:
	rm -rf $(BUILD)
