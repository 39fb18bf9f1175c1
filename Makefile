# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test bench package format format-check clean

SOURCES = $(shell find src tests bench packaging -name '*.cpp' -o -name '*.h')
JOBS ?= $(shell nproc)

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

run: build
	cd $(BUILD_DIR)/app && ./ordavo

# Every test program has its own time limit, near its real length (tests/CMakeLists.txt).
test: build format-check
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Benchmarks print the ratios their targets are stated in; see bench/README.md.
bench: build
	@cmake --build $(BUILD_DIR) --target bench_programs
	@bash bench/run

# The Debian package in $(BUILD_DIR)/package, checked as a user meets it (packaging/check-package:
# lintian, the extracted program, the menu entry; as root also installing and removing it).
package: configure
	@bash scripts/install-deps --package
	@cmake --build $(BUILD_DIR) --target ordavo ordavo_package_files
	@rm -f $(BUILD_DIR)/package/ordavo_*.deb
	@cd $(BUILD_DIR) && cpack -G DEB
	@bash packaging/check-package $(BUILD_DIR)/package/ordavo_*.deb

format: deps
	@clang-format -i $(SOURCES)

# The tree stays as `make format` leaves it.
format-check: deps
	@clang-format --dry-run --Werror $(SOURCES) || \
	  (echo "make format-check: run 'make format' and commit the result" >&2; exit 1)

clean:
	rm -rf $(BUILD_DIR)
