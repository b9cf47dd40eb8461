# The two set-up commands: `make run` and `make test`. Both install what is
# missing (Debian packages), configure and build.
BUILD ?= build
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DTAGWISE_WERROR=ON
endif

.PHONY: all setup configure build run test gui clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) --parallel

run: build
	@bash scripts/run-examples.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure --parallel $$(nproc)

gui: build
	@$(BUILD)/shell/tagwise

clean:
	rm -rf $(BUILD)
