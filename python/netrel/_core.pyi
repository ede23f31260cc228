# Types of the compiled engine module; netrel/__init__.py wraps it, and its docstrings say
# what each value means.
from typing import Any, Callable

class Reliability:
    reliability: float
    unreliability: float
    log10: float
    reached: bool
    required: float
    method: str
    seconds: float
    nodes: int
    links: int
    components: int
    blocks: int
    bridges: int
    largest_block_nodes: int
    largest_block_links: int
    merged_links: int
    self_loops: int
    method_blocks: dict[str, int]
    @property
    def largest_block(self) -> tuple[int, int]: ...
    def as_dict(self) -> dict[str, Any]: ...

def reliability_of_links(name: str, nodes: list[str],
                         links: list[tuple[int, int, str | None]], directed: bool,
                         own_values: bool, attributes: list[str], p: str | None, q: str | None,
                         attribute: str, failures: bool, method: str, required: float,
                         timeout: float | None, memory: int | str | None) -> Reliability: ...
def reliability_of_file(path: str, p: str | None, q: str | None, attribute: str, failures: bool,
                        format: str, method: str, required: float, timeout: float | None,
                        memory: int | str | None) -> Reliability: ...
def evolve(settings: dict[str, str], callback: Callable[[int, float, float, float], Any],
           timeout: float | None, memory: int | str | None) -> dict[str, Any]: ...
def design(settings: dict[str, str], time: float | None, patience: int | None,
           callback: Callable[[int, float, float], Any] | None, timeout: float | None,
           memory: int | str | None) -> dict[str, Any]: ...
def method_names() -> str: ...
