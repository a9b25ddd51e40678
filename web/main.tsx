import { createRoot } from 'react-dom/client';

function Placeholder() {
  return <main>Brivel</main>;
}

createRoot(document.getElementById('root')!).render(<Placeholder />);
