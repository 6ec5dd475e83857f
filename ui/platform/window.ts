import type { ScreenArea, WindowPosition, WindowSize } from './contract';
import { invoke, listen } from './core';

/** The window that shows this page; sizes are in logical pixels. */
export const appWindow = {
  innerSize(): Promise<WindowSize> {
    return invoke('window.innerSize');
  },
  outerSize(): Promise<WindowSize> {
    return invoke('window.outerSize');
  },
  async setSize(size: WindowSize): Promise<void> {
    await invoke('window.setSize', { width: size.width, height: size.height });
  },
  position(): Promise<WindowPosition> {
    return invoke('window.position');
  },
  async move(position: WindowPosition): Promise<void> {
    await invoke('window.move', { x: position.x, y: position.y });
  },
  workArea(): Promise<ScreenArea> {
    return invoke('window.workArea');
  },
  isMaximized(): Promise<boolean> {
    return invoke('window.isMaximized');
  },
  async unmaximize(): Promise<void> {
    await invoke('window.unmaximize');
  },
  async show(): Promise<void> {
    await invoke('window.show');
  },
  async hide(): Promise<void> {
    await invoke('window.hide');
  },
  async setFocus(): Promise<void> {
    await invoke('window.setFocus');
  },
  /** Everything the web engine keeps for the page, local storage included, leaves memory and disk. */
  async clearSiteData(): Promise<void> {
    await invoke('window.clearSiteData');
  },
  onFocusChanged(handler: (focused: boolean) => void): () => void {
    return listen('window-focus-changed', ({ focused }) => {
      handler(focused);
    });
  },
  onResized(handler: (size: WindowSize) => void): () => void {
    return listen('window-resized', handler);
  },
  onMoved(handler: (position: WindowPosition) => void): () => void {
    return listen('window-moved', handler);
  },
};
