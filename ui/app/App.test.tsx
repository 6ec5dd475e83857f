import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeCore, type FakeCore } from '../platform/fake';
import { App } from './App';

let fake: FakeCore | undefined;

afterEach(() => {
  fake?.uninstall();
  fake = undefined;
  delete document.documentElement.dataset.ready;
});

const ready = () => document.documentElement.dataset.ready;

describe('App', () => {
  it('says it runs without the core in an ordinary browser, and is ready at once', () => {
    render(<App />);
    expect(screen.getByTestId('core-status')).toHaveProperty(
      'textContent',
      'Running without the core',
    );
    expect(ready()).toBe('true');
    expect(screen.getByRole('img', { name: 'Corvella' })).toHaveProperty(
      'src',
      expect.stringMatching(/\/corvella-logo\.png$/),
    );
  });

  it('shows the version the core reports', async () => {
    fake = installFakeCore().answer('app.getVersion', { value: '0.1.6' });
    render(<App />);
    expect(await screen.findByText('Connected to the core, version 0.1.6')).toHaveProperty(
      'dataset.testid',
      'core-status',
    );
    expect(ready()).toBe('true');
    expect(fake.calls).toEqual([{ name: 'app.getVersion', args: {} }]);
  });

  it.each([
    ['the core text', 'command app.getVersion not allowed', 'command app.getVersion not allowed'],
    ['a fixed text when the failure carries none', '', 'The core did not answer.'],
  ])('shows %s when the call fails', async (_case, coreText, shown) => {
    fake = installFakeCore().answer('app.getVersion', { error: coreText });
    render(<App />);
    const status = await screen.findByRole('alert');
    expect(status.textContent).toBe(shown);
    expect(status.dataset.testid).toBe('core-status');
    expect(ready()).toBe('true');
  });

  it('is not ready while the core has not answered', async () => {
    let answer: (version: string) => void = () => undefined;
    fake = installFakeCore().answer(
      'app.getVersion',
      () =>
        new Promise<string>((resolve) => {
          answer = resolve;
        }),
    );
    render(<App />);
    expect(ready()).toBeUndefined();
    answer('0.1.6');
    await screen.findByText('Connected to the core, version 0.1.6');
    expect(ready()).toBe('true');
  });
});
