# Vantrel: the two commands are `make run` and `make test`.
BUILD      ?= build
JOBS       ?= $(shell nproc)
BUILD_TYPE ?= Release

.PHONY: all deps build run test bench clean
all: build

deps:
	bash tools/install-deps.sh

$(BUILD)/native/CMakeCache.txt:
	cmake -S . -B $(BUILD)/native -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
$(BUILD)/win32/CMakeCache.txt:
	cmake -S . -B $(BUILD)/win32 -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake
$(BUILD)/win64/CMakeCache.txt:
	cmake -S . -B $(BUILD)/win64 -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVANTREL_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-x86_64.cmake

# Builds Vantrel.exe and digifaw.ttf into build/win32, the native unit tests,
# and compiles everything for x86_64 as a check.
build: $(BUILD)/native/CMakeCache.txt $(BUILD)/win32/CMakeCache.txt $(BUILD)/win64/CMakeCache.txt
	cmake --build $(BUILD)/win32 -j $(JOBS)
	cmake --build $(BUILD)/native -j $(JOBS)
	cmake --build $(BUILD)/win64 -j $(JOBS)
	@printf 'subdirs("native")\nsubdirs("win32")\n' > $(BUILD)/CTestTestfile.cmake

run: deps build
	bash tools/run-clock.sh $(BUILD)/win32

test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
