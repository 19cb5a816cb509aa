// How the page's tests start Debian's Chromium: headless, as root, and kept
// off the network this machine does not have (without these flags it tries
// Google's hosts at every start and gets refused, many times over).
export const CHROMIUM = process.env.CHROME_PATH || '/usr/bin/chromium';
export const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
                               '--disable-component-update', '--no-first-run', '--disable-sync'];

// Launch options for playwright-core, with any further flags and options.
export function chromiumOptions({ args = [], ...rest } = {}) {
  return { executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_FLAGS, ...args], ...rest };
}

// A page of the game at `url`, once the game runs and the loading note is gone.
export async function openGame(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.calledRun && !document.getElementById('loading'), null,
                             { timeout: 30000 });
  await page.waitForTimeout(300);
  return page;
}
