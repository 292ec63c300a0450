"""The node helpers of the menu source generators: scripts/make-options-menu.py loaded as a
module, for the generators that write other pages with the same nodes."""
import importlib.util
import os


def options_module():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-options-menu.py")
    spec = importlib.util.spec_from_file_location("options_menu", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
